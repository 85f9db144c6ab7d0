// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// quorvel --notify: a desktop notice of the reminders due today, read from the data file
// without changing it, with "Check now" making the command-line check.

#include "Quorvdat/DueToday.h"

namespace Quorvdat {

// With the application made: shows the message or error, or the notice, waits for its end and
// on "Check now" makes the check as the command-line check does, with the data file's lock;
// when another Quorvel holds the file, asks that one to check instead. Without a notification
// server the check is made at once. Returns the exit code.
int NotifyDue(const DueToday& today);

// Without a display: every reminder due on standard output under the notice's summary (the
// message or error on standard error, exit code 1), so that --notify tells what is due in a
// terminal too. Nothing is remembered as notified: the desktop's notice is still to come.
int PrintDue(const DueToday& today);

} // namespace Quorvdat
