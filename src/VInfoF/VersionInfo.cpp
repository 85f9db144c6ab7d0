// SPDX-License-Identifier: GPL-3.0-or-later
#include "VInfoF/VersionInfo.h"

#include "VInfoF/FileVersionInfo.h"
#include "VInfoF/VersionBlock.h"

#include <bit>
#include <cstring>

namespace VInfoF {
namespace {

// The block's numbers are little-endian; the fixed part is copied as it stands.
static_assert(std::endian::native == std::endian::little);

// Looks up one text in the language table 040904E4 only, which is also the builder's default; a
// block built with another stringTable gives an empty result. The QString holds its own converted
// copy, so it outlives the buffer that block points into.
QString textValue(const void* block, const char* key)
{
    const std::string path = std::string("\\StringFileInfo\\040904E4\\") + key;
    const void* value = nullptr;
    std::uint32_t len = 0;
    if (!VerQueryValueA(block, path.c_str(), &value, &len) || len == 0)
        return QString();
    const char* text = static_cast<const char*>(value);
    // strnlen stops at the terminating zero but reads at most len bytes, so a value that lacks the
    // zero is still bounded.
    return QString::fromLatin1(text, qsizetype(strnlen(text, len)));
}

} // namespace

void ReadVersionInfo()
{
    ReadVersionInfoFrom("/proc/self/exe");
}

void ReadVersionInfoFrom(const std::string& path)
{
    std::uint32_t handle = 0;
    const std::uint32_t size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0)
        return;
    std::vector<std::uint8_t> buffer(size);
    if (!GetFileVersionInfoA(path.c_str(), handle, size, buffer.data()))
        return;

    const void* value = nullptr;
    std::uint32_t len = 0;
    // A value shorter than FixedFileInfo is skipped, since the memcpy would read past it; the four
    // numbers then keep their former texts.
    if (VerQueryValueA(buffer.data(), "\\", &value, &len) && len >= sizeof(FixedFileInfo)) {
        FixedFileInfo info;
        std::memcpy(&info, value, sizeof info);
        // The upper half is the major number: 0x00020005 gives "2" here and "5" for VerMinor.
        VerMajor = QString::number(info.fileVersionMS >> 16);
        VerMinor = QString::number(info.fileVersionMS & 0xFFFF);
        VerRelease = QString::number(info.fileVersionLS >> 16);
        VerBuild = QString::number(info.fileVersionLS & 0xFFFF);
    }

    const void* block = buffer.data();
    // These run even when the fixed part was skipped, and a missing key overwrites the old text
    // with an empty one.
    VerFileDescription = textValue(block, "FileDescription");
    VerFileVersion = textValue(block, "FileVersion");
    VerInternalName = textValue(block, "InternalName");
    VerLegalCopyright = textValue(block, "LegalCopyright");
    VerProductDescription = textValue(block, "ProductDescription");
    VerProductVersion = textValue(block, "ProductVersion");
    VerProductName = textValue(block, "ProductName");
    VerComments = textValue(block, "Comments");
    VerCompanyName = textValue(block, "CompanyName");
}

} // namespace VInfoF
