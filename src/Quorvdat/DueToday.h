// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What quorvel --notify has to tell of, read from the data file without changing it, on the
// core alone: the program file decides with it whether anything needs a window at all.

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

} // namespace Quorvdat
