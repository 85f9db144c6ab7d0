// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reminders to and from iCalendar (RFC 5545) files, through libical.

#include "Common/Record.h"

#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Common {

// An export or import that cannot go ahead; what() is one line for the user, and nothing
// has been changed.
class ECalendarError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// At most this many dates are listed for a reminder whose dates no recurrence rule holds.
constexpr int MaxListedDates = 500;

struct CalendarExport {
    std::string text;                    // the iCalendar file
    int exported = 0;
    std::vector<std::string> skipped;    // one line for each reminder left out, and why
};

// Every live reminder in slots 1..RecCount, one all-day event each. stamp is the DTSTAMP.
CalendarExport ExportCalendar(std::time_t stamp);

struct CalendarImport {
    std::vector<TReminderRec> reminders;
    std::vector<std::string> lines;      // one for each event taken as one time, or left out
    int oneTime = 0;                     // events whose recurrence no rule holds
    int skipped = 0;
};

// The events and dated to-dos of an iCalendar text as new reminders. Throws ECalendarError
// when the text is not iCalendar; fileName only names the file in that message.
CalendarImport ParseCalendar(std::string_view text, const std::string& fileName);

// Adds the reminders of an iCalendar file to the table and saves, all or nothing: a file that
// cannot be read, is not iCalendar or would take the table past MaxReminders throws
// ECalendarError, and a failing save EInOutError; either way the table and the data file
// are as they were. A data file changed on disk meanwhile is left as it is and loaded into
// the table, and EDataFileChanged says so.
CalendarImport ImportCalendarFile(const std::string& path);

// "Imported N reminders from FILE (M as one-time reminders, K skipped)"
std::string ImportSummary(const CalendarImport& result, const std::string& fileName);

// Writes the text to path, replacing it only once the whole text is on disk. Throws EInOutError.
void WriteCalendarFile(const std::string& path, std::string_view text);

} // namespace Common
