#pragma once
// Minimal ELF files for the version-information reader: a header, the given sections and
// the section-name table, nothing else.

#include "VInfoF/VersionBlock.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace TestSupport {

enum class ElfKind { Elf64Little, Elf32Little, Elf64Big };

struct ElfSection {
    std::string name;
    std::string bytes;
    std::uint32_t type = 1;   // 1 data in the file, 8 no data in the file
};

class ElfWriter {
public:
    explicit ElfWriter(ElfKind kind)
        : is64_(kind != ElfKind::Elf32Little), big_(kind == ElfKind::Elf64Big) {}

    std::string build(const std::vector<ElfSection>& sections) const
    {
        const std::size_t headerSize = is64_ ? 64 : 52;
        const std::size_t entrySize = is64_ ? 64 : 40;

        std::string names(1, '\0');
        std::vector<std::size_t> nameAt;
        for (const ElfSection& s : sections) {
            nameAt.push_back(names.size());
            names += s.name + '\0';
        }
        const std::size_t namesName = names.size();
        names += std::string(".shstrtab") + '\0';

        std::string body;
        std::vector<std::size_t> offsets;
        for (const ElfSection& s : sections) {
            offsets.push_back(headerSize + body.size());
            body += s.bytes;
        }
        const std::size_t namesOffset = headerSize + body.size();
        body += names;
        while ((headerSize + body.size()) % 8 != 0)
            body += '\0';
        const std::size_t tableOffset = headerSize + body.size();
        const std::size_t count = sections.size() + 2;

        std::string out;
        out += std::string("\x7F" "ELF", 4);
        out += char(is64_ ? 2 : 1);
        out += char(big_ ? 2 : 1);
        out += char(1);
        out += std::string(9, '\0');
        num(out, 2, 2);                       // executable
        num(out, is64_ ? 62 : 3, 2);          // machine
        num(out, 1, 4);
        word(out, 0);                         // entry
        word(out, 0);                         // program headers
        word(out, tableOffset);
        num(out, 0, 4);
        num(out, headerSize, 2);
        num(out, 0, 2);
        num(out, 0, 2);
        num(out, entrySize, 2);
        num(out, count, 2);
        num(out, count - 1, 2);               // the name table comes last
        out += body;

        out += std::string(entrySize, '\0');  // the null section
        for (std::size_t i = 0; i < sections.size(); ++i)
            entry(out, nameAt[i], sections[i].type, offsets[i], sections[i].bytes.size());
        entry(out, namesName, 3, namesOffset, names.size());
        return out;
    }

private:
    void num(std::string& out, std::uint64_t v, std::size_t size) const
    {
        for (std::size_t i = 0; i < size; ++i)
            out += char(v >> (8 * (big_ ? size - 1 - i : i)));
    }
    void word(std::string& out, std::uint64_t v) const { num(out, v, is64_ ? 8 : 4); }
    void entry(std::string& out, std::size_t name, std::uint32_t type, std::size_t offset, std::size_t size) const
    {
        num(out, name, 4);
        num(out, type, 4);
        word(out, 0);        // flags
        word(out, 0);        // address
        word(out, offset);
        word(out, size);
        num(out, 0, 4);      // link
        num(out, 0, 4);      // info
        word(out, 1);        // alignment
        word(out, 0);        // entry size
    }

    bool is64_;
    bool big_;
};

inline std::string BlockBytes(const VInfoF::VersionBlockSpec& spec)
{
    const VInfoF::VersionBlockBytes block = VInfoF::BuildVersionBlock(spec);
    return std::string(reinterpret_cast<const char*>(block.bytes.data()), block.size);
}

// A program file carrying the block in the version section.
inline void WriteVersionFile(const std::filesystem::path& path, const std::string& block,
                             ElfKind kind = ElfKind::Elf64Little)
{
    const std::string bytes = ElfWriter(kind).build({{".text", std::string(16, '\x90')},
                                                     {std::string(VInfoF::VersionSectionName), block}});
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace TestSupport
