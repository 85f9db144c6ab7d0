// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading and writing iCalendar files.

#include "Common/CalendarMapping.h"

#include <string>
#include <string_view>

namespace Common {

// The whole text of an iCalendar file. Throws ECalendarError naming the file.
std::string ReadCalendarFile(const std::string& path);

// Writes the text to path, replacing it only once the whole text is on disk. Throws EInOutError.
void WriteCalendarFile(const std::string& path, std::string_view text);

} // namespace Common
