// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// quorvel --notify: a desktop notice of the reminders due today, read from the data file
// without changing it, with "Check now" making the command-line check.

#include "Common/DueReminders.h"

#include <optional>
#include <string>
#include <vector>

namespace Quorvdat {

// True when the command line asks for --notify (none after a "--").
bool NotifyRequested(int argc, const char* const argv[]);

// What the data file holds for today, read before any window is made.
struct DueToday {
    std::vector<Common::DueReminder> due;   // not notified yet today
    std::optional<std::string> message;     // the load's own message: a record of another version
    std::optional<std::string> error;       // the error that stopped the load or a date's reading
    // Nothing to show: the program ends at once.
    bool quiet() const { return due.empty() && !message && !error; }
};
DueToday ReadDueToday();

// With the application made: shows the message or error, or the notice, waits for its end and
// on "Check now" makes the check as the command-line check does, with the data file's lock;
// when another Quorvel holds the file, asks that one to check instead. Without a notification
// server the check is made at once. Returns the exit code.
int NotifyDue(const DueToday& today);

} // namespace Quorvdat
