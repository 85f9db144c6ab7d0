// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printed listing of the current reminders.

namespace Unit1 {

// Asks for the printer, then prints a heading and four lines for every live reminder whose
// notice window has opened, in slot order. Cancelling the dialog prints nothing. A start
// date that does not read as a date stops the listing with EConvertError; the lines
// written before it are still printed.
void PrintReminderList();

} // namespace Unit1
