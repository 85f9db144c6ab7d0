// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reminders to and from iCalendar (RFC 5545) text, through libical: records in, text out and
// back. Nothing here touches the table or a file.

#include "Common/Record.h"

#include <ctime>
#include <span>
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

// Every live reminder of records, one all-day event each. stamp is the DTSTAMP.
CalendarExport ExportCalendar(std::span<const TReminderRec> records, std::time_t stamp);

struct CalendarImport {
    std::vector<TReminderRec> reminders;
    std::vector<std::string> lines;      // one for each event taken as one time, or left out
    int oneTime = 0;                     // events whose recurrence no rule holds
    int skipped = 0;
};

// The events and dated to-dos of an iCalendar text as new reminders. Throws ECalendarError
// when the text is not iCalendar; fileName only names the file in that message.
CalendarImport ParseCalendar(std::string_view text, const std::string& fileName);

// "Imported N reminders from FILE (M as one-time reminders, K skipped)"
std::string ImportSummary(const CalendarImport& result, const std::string& fileName);

} // namespace Common
