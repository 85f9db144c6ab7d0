// SPDX-License-Identifier: GPL-3.0-or-later
#include "VInfoF/FileVersionInfo.h"

#include "VInfoF/VersionBlock.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace VInfoF {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The headers are read into <elf.h>'s structures as they stand in the file.
static_assert(std::endian::native == std::endian::little);

// The block's root is a u16 length, so no genuine block is larger.
constexpr std::size_t MaxBlockSize = 0xFFFF;

// Finds the version block in a named section of an ELF file and looks up values in it. A caller
// asks GetFileVersionInfoSizeA for the length, has GetFileVersionInfoA copy the block into its own
// buffer, then queries that copy with VerQueryValueA. The first two calls each read the file
// afresh and share no state. The block is a tree of nodes, each with a u16 length, a u16 value
// length, a zero-terminated key, a value and children; nodeAt does the bounds checks for both the
// validation and the lookup.
std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Plain POSIX reads: a file stream would set up the C++ locales at every start for them.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const char* name) : fd_(::open(name, O_RDONLY | O_CLOEXEC)) {}
    // A copy would close the same descriptor a second time.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

private:
    int fd_;
};

bool readAt(const ReadOnlyFile& file, std::uint64_t offset, std::size_t size, void* out)
{
    if (offset > std::uint64_t(std::numeric_limits<off_t>::max()))
        return false;
    auto* at = static_cast<char*>(out);
    // pread may return fewer bytes than asked for, so the loop goes on from where it stopped. End
    // of file before size bytes counts as failure, and out may then be partly filled.
    while (size > 0) {
        const ssize_t n = ::pread(file.fd(), at, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        offset += std::uint64_t(n);
        size -= std::size_t(n);
    }
    return true;
}

bool readAt(const ReadOnlyFile& file, std::uint64_t offset, std::size_t size, Bytes& out)
{
    // Allocates the full size before reading, so callers bound sizes taken from the file first.
    out.assign(size, 0);
    return readAt(file, offset, size, out.data());
}

// The contents of the version section of a 64-bit little-endian ELF file, the only kind the
// program itself is built as.
std::optional<Bytes> readVersionSection(const char* fileName)
{
    if (!fileName)
        return std::nullopt;
    const ReadOnlyFile file(fileName);
    Elf64_Ehdr header;
    if (!file.isOpen() || !readAt(file, 0, sizeof header, &header))
        return std::nullopt;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    // Entries may be larger than Elf64_Shdr, up to four times, since section() steps by
    // e_shentsize. With e_shnum a 16-bit field, this also keeps the table below 16 MiB.
    if (header.e_shoff == 0 || header.e_shnum == 0 || header.e_shentsize < sizeof(Elf64_Shdr)
        || header.e_shentsize > 4 * sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    Bytes table;
    if (!readAt(file, header.e_shoff, std::size_t(header.e_shentsize) * header.e_shnum, table))
        return std::nullopt;
    auto section = [&](std::size_t i) {
        Elf64_Shdr s;
        // Copied out because an odd e_shentsize could leave an entry misaligned for direct access.
        // The index must be below e_shnum.
        std::memcpy(&s, table.data() + i * header.e_shentsize, sizeof s);
        return s;
    };

    const Elf64_Shdr names = section(header.e_shstrndx);
    // A SHT_NOBITS section has no bytes in the file to read; the size limit of 16 MiB applies
    // before the allocation.
    if (names.sh_type == SHT_NOBITS || names.sh_size > (1u << 24))
        return std::nullopt;
    Bytes nameTable;
    if (!readAt(file, names.sh_offset, std::size_t(names.sh_size), nameTable))
        return std::nullopt;

    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = section(i);
        // A name offset outside the table rules out this section only, and the bounded strnlen
        // below copes with a last name that lacks its zero.
        if (s.sh_name >= nameTable.size())
            continue;
        const char* start = reinterpret_cast<const char*>(nameTable.data()) + s.sh_name;
        const std::string_view name(start, strnlen(start, nameTable.size() - s.sh_name));
        if (name != VersionSectionName)
            continue;
        // The first section with the right name decides: if it is unusable, no later one is tried.
        if (s.sh_type == SHT_NOBITS || s.sh_size > MaxBlockSize)
            return std::nullopt;
        Bytes contents;
        if (!readAt(file, s.sh_offset, std::size_t(s.sh_size), contents))
            return std::nullopt;
        return contents;
    }
    return std::nullopt;
}

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// Positions are offsets from the start of the block, and key points into the block, so a Node is
// usable only while the block's bytes exist.
struct Node {
    std::size_t end;          // one past the node's last byte
    std::string_view key;
    std::size_t valueAt;
    std::size_t valueLength;
    std::size_t childrenAt;
};

// The node at offset at of the block, which must lie within [at, limit).
std::optional<Node> nodeAt(const std::uint8_t* block, std::size_t at, std::size_t limit)
{
    if (at + NodeHeaderSize > limit)
        return std::nullopt;
    const std::size_t length = u16(block + at);
    const std::size_t valueLength = u16(block + at + 2);
    if (length < NodeHeaderSize || at + length > limit)
        return std::nullopt;
    const std::size_t end = at + length;
    const char* keyStart = reinterpret_cast<const char*>(block) + at + NodeHeaderSize;
    const std::size_t keyLength = strnlen(keyStart, end - at - NodeHeaderSize);
    if (at + NodeHeaderSize + keyLength >= end)
        return std::nullopt;   // no terminating zero inside the node
    // Alignment counts from the start of the block, not from the node or the memory address. A
    // node without a value still needs its key's padding inside its length, or the next check
    // refuses it.
    const std::size_t valueAt = align4(at + NodeHeaderSize + keyLength + 1);
    if (valueAt + valueLength > end)
        return std::nullopt;
    // The length may leave out padding after the value, so childrenAt is capped at end; the two
    // being equal means no children.
    return Node{end, {keyStart, keyLength}, valueAt, valueLength, std::min(align4(valueAt + valueLength), end)};
}

bool sameKey(std::string_view a, std::string_view b)
{
    // Folds ASCII letters only, so the result does not depend on the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
        return lower(x) == lower(y);
    });
}

// Length of a well-formed block at the start of data, or 0.
std::size_t blockLength(const std::uint8_t* data, std::size_t size)
{
    const std::optional<Node> root = nodeAt(data, 0, size);
    // The root key must match exactly, unlike the keys of a query, which ignore case. Bytes after
    // the root's end are not counted.
    if (!root || root->key != VersionRootKey || root->valueLength < sizeof(FixedFileInfo))
        return 0;
    return root->end;
}

} // namespace

std::uint32_t GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle)
{
    if (handle)
        *handle = 0;
    const std::optional<Bytes> section = readVersionSection(fileName);
    return section ? std::uint32_t(blockLength(section->data(), section->size())) : 0;
}

bool GetFileVersionInfoA(const char* fileName, std::uint32_t, std::uint32_t len, void* data)
{
    const std::optional<Bytes> section = readVersionSection(fileName);
    if (!section || !data)
        return false;
    const std::size_t length = blockLength(section->data(), section->size());
    // A buffer that is too small is left untouched rather than given a cut-off block.
    if (length == 0 || length > len)
        return false;
    std::memcpy(data, section->data(), length);
    return true;
}

// On success buffer points into the caller's block and must not outlive it; on failure neither
// buffer nor len is written.
bool VerQueryValueA(const void* block, const char* subBlock, const void** buffer, std::uint32_t* len)
{
    if (!block || !subBlock || !buffer || !len)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    // GetFileVersionInfoA checked the root, so its length bounds every walk below.
    std::optional<Node> node = nodeAt(bytes, 0, u16(bytes));
    if (!node)
        return false;

    std::string_view path(subBlock);
    while (!path.empty()) {
        // Runs of backslashes count as one separator. For \A\B the first pass looks up A and
        // leaves \B; an empty path or a lone backslash selects the root's own value.
        const std::size_t skip = path.find_first_not_of('\\');
        if (skip == std::string_view::npos)
            break;
        path.remove_prefix(skip);
        const std::string_view key = path.substr(0, path.find('\\'));
        path.remove_prefix(key.size());

        std::optional<Node> found;
        // Each node is at least a header long, so at grows on every pass and the walk ends. A
        // malformed child stops the search, as the position of the next one depends on its length.
        for (std::size_t at = node->childrenAt; at < node->end;) {
            const std::optional<Node> child = nodeAt(bytes, at, node->end);
            if (!child)
                break;
            if (sameKey(child->key, key)) {
                found = child;
                break;
            }
            at = align4(child->end);
        }
        if (!found)
            return false;
        node = found;
    }
    *buffer = bytes + node->valueAt;
    *len = std::uint32_t(node->valueLength);
    return true;
}

} // namespace VInfoF
