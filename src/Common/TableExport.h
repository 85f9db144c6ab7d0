// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The table's reminders as an iCalendar file's text.

#include "Common/CalendarMapping.h"

#include <ctime>
#include <string>

namespace Common {

// Every live reminder of slots 1..RecCount, after a save that gives the ones without an
// identity theirs, so that no UID goes out that the data file does not keep. When that save
// fails, throws ECalendarError naming the data file and nothing is exported; a data file
// changed on disk meanwhile throws EDataFileChanged.
CalendarExport ExportTable(std::time_t stamp);

// "Exported N reminders to WHERE" ("1 reminder").
std::string ExportSummary(const CalendarExport& result, const std::string& where);

} // namespace Common
