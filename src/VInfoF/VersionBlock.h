// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version information block that the program file carries in its ELF section
// ".quorvel.version", and a compile-time builder for it.
//
// The block is a tree of nodes, all numbers little-endian, every node starting on a
// 4-byte boundary of the block:
//   u16 length        bytes of the whole node, children included
//   u16 valueLength   bytes of the value (a text value counts its terminating zero)
//   u16 type          0 binary value, 1 text value
//   key               8-bit characters, zero-terminated, padded to 4 bytes
//   value             valueLength bytes, padded to 4 bytes
//   children          nodes, up to length
// The root is "VS_VERSION_INFO" with a FixedFileInfo as its value and the children
// "StringFileInfo" (one table per language and code page, e.g. "040904E4", holding
// key/text nodes) and "VarFileInfo" (the node "Translation": u16 language, u16 code page).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace VInfoF {

inline constexpr std::string_view VersionSectionName = ".quorvel.version";
inline constexpr std::string_view VersionRootKey = "VS_VERSION_INFO";
inline constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;
inline constexpr std::uint32_t FileTypeApplication = 1;
inline constexpr std::size_t NodeHeaderSize = 6;

// The fixed part of the version information: each version is two 32-bit halves, the
// most significant holding major (bits 16-31) and minor, the least release and build.
struct FixedFileInfo {
    std::uint32_t signature;
    std::uint32_t structVersion;
    std::uint32_t fileVersionMS;
    std::uint32_t fileVersionLS;
    std::uint32_t productVersionMS;
    std::uint32_t productVersionLS;
    std::uint32_t fileFlagsMask;
    std::uint32_t fileFlags;
    std::uint32_t fileType;
};
static_assert(sizeof(FixedFileInfo) == 36);

struct VersionString {
    std::string_view key;
    std::string_view value;
};

// Four 16-bit numbers, most significant first.
using VersionNumber = std::array<std::uint16_t, 4>;

struct VersionBlockValues {
    VersionNumber fileVersion{};
    VersionNumber productVersion{};
    std::uint32_t fileFlags = 0;
    std::uint32_t fileType = FileTypeApplication;
    std::string_view stringTable = "040904E4";
    std::span<const VersionString> strings{};
    std::uint16_t translationLanguage = 0x0409;
    std::uint16_t translationCodePage = 0x04E4;
};

inline constexpr std::size_t MaxVersionBlockSize = 8192;

// A built block: bytes[0, size) is the block.
struct VersionBlockBytes {
    std::array<std::uint8_t, MaxVersionBlockSize> bytes{};
    std::size_t size = 0;
};

namespace detail {

class BlockWriter {
public:
    constexpr void u16(std::uint16_t v)
    {
        put(std::uint8_t(v & 0xFF));
        put(std::uint8_t(v >> 8));
    }
    constexpr void u32(std::uint32_t v)
    {
        u16(std::uint16_t(v & 0xFFFF));
        u16(std::uint16_t(v >> 16));
    }
    constexpr void text(std::string_view s)
    {
        for (char c : s)
            put(std::uint8_t(c));
        put(0);
    }
    constexpr void align()
    {
        while (out_.size % 4 != 0)
            put(0);
    }
    // Writes the header and key; the value follows. Returns the node's offset for end().
    constexpr std::size_t begin(std::string_view key, std::size_t valueLength, std::uint16_t type)
    {
        align();
        const std::size_t at = out_.size;
        u16(0);
        u16(std::uint16_t(valueLength));
        u16(type);
        text(key);
        align();
        return at;
    }
    constexpr void end(std::size_t at)
    {
        align();
        const std::size_t length = out_.size - at;
        out_.bytes[at] = std::uint8_t(length & 0xFF);
        out_.bytes[at + 1] = std::uint8_t(length >> 8);
    }
    constexpr VersionBlockBytes result() const { return out_; }

private:
    constexpr void put(std::uint8_t b)
    {
        if (out_.size == out_.bytes.size())
            throw "version block too large";   // a compile error in constant evaluation
        out_.bytes[out_.size++] = b;
    }

    VersionBlockBytes out_;
};

constexpr std::uint32_t high(const VersionNumber& v) { return std::uint32_t(v[0]) << 16 | v[1]; }
constexpr std::uint32_t low(const VersionNumber& v) { return std::uint32_t(v[2]) << 16 | v[3]; }

} // namespace detail

constexpr VersionBlockBytes BuildVersionBlock(const VersionBlockValues& values)
{
    detail::BlockWriter w;
    const std::size_t root = w.begin(VersionRootKey, sizeof(FixedFileInfo), 0);
    w.u32(FixedFileInfoSignature);
    w.u32(0x00010000);
    w.u32(detail::high(values.fileVersion));
    w.u32(detail::low(values.fileVersion));
    w.u32(detail::high(values.productVersion));
    w.u32(detail::low(values.productVersion));
    w.u32(0x3F);
    w.u32(values.fileFlags);
    w.u32(values.fileType);

    const std::size_t stringInfo = w.begin("StringFileInfo", 0, 1);
    const std::size_t table = w.begin(values.stringTable, 0, 1);
    for (const VersionString& s : values.strings) {
        const std::size_t entry = w.begin(s.key, s.value.size() + 1, 1);
        w.text(s.value);
        w.end(entry);
    }
    w.end(table);
    w.end(stringInfo);

    const std::size_t varInfo = w.begin("VarFileInfo", 0, 1);
    const std::size_t translation = w.begin("Translation", 4, 0);
    w.u16(values.translationLanguage);
    w.u16(values.translationCodePage);
    w.end(translation);
    w.end(varInfo);

    w.end(root);
    return w.result();
}

} // namespace VInfoF
