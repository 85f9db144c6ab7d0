// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reminders to and from iCalendar (RFC 5545) text, through libical: records in, text out and
// back. Nothing here touches the table or a file. In the program these functions are those of
// CalendarModule.h, which load the mapping the first time they are used.

#include "Common/Record.h"

#include <ctime>
#include <functional>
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

// The user stopped an import; nothing has been changed.
class EImportCancelled : public ECalendarError {
public:
    explicit EImportCancelled(const std::string& fileName)
        : ECalendarError("The import of " + fileName + " was cancelled; nothing was imported") {}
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
    int events = 0;                      // events and to-dos the calendar holds
    // What putting them into the table did: each reminder is added, or updates the reminder
    // of the file whose identity its UID names, or finds it as it is.
    int added = 0;
    int updated = 0;
    int unchanged = 0;
};

// Told how far an import has come (done of total); answers false to stop it.
using ImportProgress = std::function<bool(std::size_t done, std::size_t total)>;

// The events and dated to-dos of an iCalendar text (one calendar or several one after another)
// as new reminders. Throws ECalendarError when the text is not iCalendar or is beyond what any
// calendar holds, EImportCancelled when progress answers false; fileName only names the file
// in those messages.
CalendarImport ParseCalendar(std::string_view text, const std::string& fileName,
                             const ImportProgress& progress = {});

// Makes sure the mapping can run before anything is changed for it. Where it is a module of its
// own, loads it, and throws ECalendarError naming the module when it cannot be loaded; linked in,
// there is nothing to do.
void RequireCalendarMapping();

} // namespace Common
