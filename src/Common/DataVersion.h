// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data version: which records this program writes, and which it accepts when loading.

#include <cstdint>

namespace Common {

// The program's own major version number. Every new record is written with it.
extern const std::uint8_t ProgramMajorVersion;

// The value loaded records are checked against: 0 (no check) until the normal start-up sets
// it from the program's version information; it stays 0 for a command-line check run.
extern std::int32_t DataVersion;

} // namespace Common
