// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Minimal ELF files for the version-information reader: a 64-bit little-endian header, the
// given sections and the section-name table, nothing else.

#include "VInfoF/VersionBlock.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace TestSupport {

// Assembles an ELF image in one string, in the order header, section contents, name table,
// padding, section header table. ElfFile lays out the body first, because the header at the front
// must state where the table at the end begins. BlockBytes yields a version block,
// VersionFileBytes wraps such a block in a file image, and WriteVersionFile puts that image on
// disk. Structures are copied as they lie in memory, so the host must be little-endian like the
// format.
struct ElfSection {
    std::string name;
    std::string bytes;
    std::uint32_t type = SHT_PROGBITS;   // SHT_NOBITS: no data in the file
};

// T must be trivially copyable, since its bytes are taken as they are, padding included.
template <class T>
void AppendStruct(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

inline std::string ElfFile(const std::vector<ElfSection>& sections)
{
    // Offset 0 must hold an empty name, which the null section uses. The first real name therefore
    // starts at 1, and after ".text" and its terminator the next starts at 7.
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
        offsets.push_back(sizeof(Elf64_Ehdr) + body.size());
        body += s.bytes;
    }
    const std::size_t namesOffset = sizeof(Elf64_Ehdr) + body.size();
    body += names;
    // Aligns the section header table to 8 bytes: if header and body come to 93 bytes, three zeros
    // bring the table to offset 96.
    while ((sizeof(Elf64_Ehdr) + body.size()) % 8 != 0)
        body += '\0';

    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_shoff = sizeof(Elf64_Ehdr) + body.size();
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shentsize = sizeof(Elf64_Shdr);
    // Two more than the caller gave: the null section in front and the name table at the end. Two
    // sections make a count of 4, with the name table at index 3.
    header.e_shnum = Elf64_Half(sections.size() + 2);
    header.e_shstrndx = Elf64_Half(sections.size() + 1);   // the name table comes last

    std::string out;
    AppendStruct(out, header);
    out += body;
    AppendStruct(out, Elf64_Shdr{});   // the null section
    auto entry = [&out](std::size_t name, std::uint32_t type, std::size_t offset, std::size_t size) {
        Elf64_Shdr s{};
        s.sh_name = Elf64_Word(name);
        s.sh_type = type;
        s.sh_offset = offset;
        s.sh_size = size;
        s.sh_addralign = 1;
        AppendStruct(out, s);
    };
    for (std::size_t i = 0; i < sections.size(); ++i)
        entry(nameAt[i], sections[i].type, offsets[i], sections[i].bytes.size());
    entry(namesName, SHT_STRTAB, namesOffset, names.size());
    return out;
}

inline std::string BlockBytes(const VInfoF::VersionBlockValues& values)
{
    const VInfoF::VersionBlockBytes block = VInfoF::BuildVersionBlock(values);
    // Copies only the first block.size bytes, the part of the buffer in use.
    return std::string(reinterpret_cast<const char*>(block.bytes.data()), block.size);
}

// The file bytes of a program carrying the block in the version section.
inline std::string VersionFileBytes(const std::string& block)
{
    return ElfFile({{".text", std::string(16, '\x90')}, {std::string(VInfoF::VersionSectionName), block}});
}

inline void WriteVersionFile(const std::filesystem::path& path, const std::string& block)
{
    const std::string bytes = VersionFileBytes(block);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete on return.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace TestSupport
