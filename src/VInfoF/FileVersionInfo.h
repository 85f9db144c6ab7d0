// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a program file's version information: the three calls ReadVersionInfo is built
// on. The information is the block of VersionBlock.h, found in the file's ELF section
// ".quorvel.version"; a file that is no ELF file or lacks the section has none.

#include <cstdint>

namespace VInfoF {

// Bytes of the file's version information, 0 when it has none or it is damaged.
// handle is set to 0 (kept for the shape of the call).
std::uint32_t GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle);

// Copies the version information (len bytes, as given by GetFileVersionInfoSizeA) into data.
// False when the file cannot be read or its information is missing, damaged or larger than len.
bool GetFileVersionInfoA(const char* fileName, std::uint32_t handle, std::uint32_t len, void* data);

// Finds a value in a block filled by GetFileVersionInfoA: "\" gives the FixedFileInfo,
// "\StringFileInfo\040904E4\FileVersion" a zero-terminated text, and so on (keys compare
// without regard to case). False when the path names no node.
bool VerQueryValueA(const void* block, const char* subBlock, const void** buffer, std::uint32_t* len);

} // namespace VInfoF
