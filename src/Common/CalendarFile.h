// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading and writing iCalendar files.

#include "Common/CalendarMapping.h"

#include <string>
#include <string_view>

namespace Common {

// A calendar of a thousand reminders takes well under a megabyte, and a phone's or a work
// calendar's export of years a few; a larger file is refused before it is read.
constexpr long long MaxCalendarBytes = 16LL << 20;

// Refuses a calendar file that is the data file itself or its lock file, by whatever name or
// link it is reached: an export there would destroy the reminders or the lock. Throws
// ECalendarError.
void RefuseDataFileAsCalendar(const std::string& path, const std::string& dataFile, const std::string& lockFile);

// The whole text of an iCalendar file. Throws ECalendarError naming the file.
std::string ReadCalendarFile(const std::string& path);

// Writes the text to path, replacing it only once the whole text is on disk. Throws EInOutError.
void WriteCalendarFile(const std::string& path, std::string_view text);

} // namespace Common
