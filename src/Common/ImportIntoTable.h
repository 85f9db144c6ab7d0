// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An iCalendar file's reminders into the table, saved like any other change.

#include "Common/CalendarMapping.h"

#include <string>

namespace Common {

// Puts the reminders of an iCalendar file into the table and saves, all or nothing. A reminder
// whose identity (from its UID) is one of the table's live reminders updates that reminder
// where it differs, so that importing the program's own export changes nothing; any other is
// added, keeping an identity no live reminder has. Nothing to add or update saves nothing.
// A file that cannot be read, is not iCalendar or would take the table past MaxReminders throws
// ECalendarError, and a failing save EInOutError; either way the table and the data file
// are as they were. A data file changed on disk meanwhile is left as it is and loaded into
// the table, and EDataFileChanged says so. progress is told how far the import has come and
// may stop it (EImportCancelled).
CalendarImport ImportCalendarFile(const std::string& path, const ImportProgress& progress = {});

// The second half of ImportCalendarFile: the reminders the file at path gave, into the table.
CalendarImport ImportIntoTable(CalendarImport parsed, const std::string& path);

// "Imported FILE: A added, U updated, C unchanged, M made one-time, K skipped", or that the
// file holds no events.
std::string ImportSummary(const CalendarImport& result, const std::string& fileName);

} // namespace Common
