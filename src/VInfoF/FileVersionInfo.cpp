#include "VInfoF/FileVersionInfo.h"

#include "VInfoF/VersionBlock.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace VInfoF {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The block's root is a u16 length, so no genuine block is larger.
constexpr std::size_t MaxBlockSize = 0xFFFF;

std::uint64_t readNumber(const std::uint8_t* p, std::size_t size, bool bigEndian)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i)
        v |= std::uint64_t(p[bigEndian ? size - 1 - i : i]) << (8 * i);
    return v;
}

std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(readNumber(p, 2, false)); }

bool readAt(std::ifstream& file, std::uint64_t offset, std::size_t size, Bytes& out)
{
    if (offset > std::uint64_t(std::numeric_limits<std::streamoff>::max()))
        return false;
    out.assign(size, 0);
    file.clear();
    file.seekg(std::streamoff(offset));
    file.read(reinterpret_cast<char*>(out.data()), std::streamsize(size));
    return std::size_t(file.gcount()) == size;
}

// The contents of the ELF file's version section, if it has one.
std::optional<Bytes> readVersionSection(const char* fileName)
{
    if (!fileName)
        return std::nullopt;
    std::ifstream file(fileName, std::ios::binary);
    Bytes header;
    if (!file || !readAt(file, 0, 64, header))
        return std::nullopt;
    if (std::memcmp(header.data(), "\x7F" "ELF", 4) != 0)
        return std::nullopt;
    const bool is64 = header[4] == 2;
    const bool bigEndian = header[5] == 2;
    if ((header[4] != 1 && !is64) || (header[5] != 1 && !bigEndian))
        return std::nullopt;
    auto num = [bigEndian](const Bytes& b, std::size_t at, std::size_t size) {
        return readNumber(b.data() + at, size, bigEndian);
    };

    const std::uint64_t tableOffset = is64 ? num(header, 0x28, 8) : num(header, 0x20, 4);
    const std::size_t entrySize = num(header, is64 ? 0x3A : 0x2E, 2);
    const std::size_t count = num(header, is64 ? 0x3C : 0x30, 2);
    const std::size_t namesIndex = num(header, is64 ? 0x3E : 0x32, 2);
    const std::size_t minEntry = is64 ? 64 : 40;
    if (tableOffset == 0 || count == 0 || entrySize < minEntry || entrySize > 4 * minEntry
        || namesIndex >= count)
        return std::nullopt;
    Bytes table;
    if (!readAt(file, tableOffset, entrySize * count, table))
        return std::nullopt;

    struct Section {
        std::uint32_t name;
        std::uint32_t type;
        std::uint64_t offset;
        std::uint64_t size;
    };
    auto section = [&](std::size_t i) {
        const std::size_t at = i * entrySize;
        return Section{std::uint32_t(num(table, at, 4)), std::uint32_t(num(table, at + 4, 4)),
                       is64 ? num(table, at + 24, 8) : num(table, at + 16, 4),
                       is64 ? num(table, at + 32, 8) : num(table, at + 20, 4)};
    };
    constexpr std::uint32_t NoBits = 8;   // a section that occupies no space in the file

    const Section names = section(namesIndex);
    if (names.type == NoBits || names.size > (1u << 24))
        return std::nullopt;
    Bytes nameTable;
    if (!readAt(file, names.offset, std::size_t(names.size), nameTable))
        return std::nullopt;

    for (std::size_t i = 0; i < count; ++i) {
        const Section s = section(i);
        if (s.name >= nameTable.size())
            continue;
        const char* start = reinterpret_cast<const char*>(nameTable.data()) + s.name;
        const std::string_view name(start, strnlen(start, nameTable.size() - s.name));
        if (name != VersionSectionName)
            continue;
        if (s.type == NoBits || s.size > MaxBlockSize)
            return std::nullopt;
        Bytes contents;
        if (!readAt(file, s.offset, std::size_t(s.size), contents))
            return std::nullopt;
        return contents;
    }
    return std::nullopt;
}

std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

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
    const std::size_t valueAt = align4(at + NodeHeaderSize + keyLength + 1);
    if (valueAt + valueLength > end)
        return std::nullopt;
    return Node{end, {keyStart, keyLength}, valueAt, valueLength, std::min(align4(valueAt + valueLength), end)};
}

bool sameKey(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
        return lower(x) == lower(y);
    });
}

// Length of a well-formed block at the start of data, or 0.
std::size_t blockLength(const std::uint8_t* data, std::size_t size)
{
    const std::optional<Node> root = nodeAt(data, 0, size);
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
    if (length == 0 || length > len)
        return false;
    std::memcpy(data, section->data(), length);
    return true;
}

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
        const std::size_t skip = path.find_first_not_of('\\');
        if (skip == std::string_view::npos)
            break;
        path.remove_prefix(skip);
        const std::string_view key = path.substr(0, path.find('\\'));
        path.remove_prefix(key.size());

        std::optional<Node> found;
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
