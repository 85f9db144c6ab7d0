// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data version: which records this program writes, and which it accepts when loading.

#include <cstdint>

namespace Common {

// The program's own major version number. Every new record is written with it.
extern const std::uint8_t ProgramMajorVersion;

// The value loaded records are checked against: 0 (no check) until a mode sets it before it
// reads on: the main window from the program's version information, the check, the calendar
// commands, the notice and the sync from ProgramMajorVersion.
extern std::int32_t DataVersion;

} // namespace Common
