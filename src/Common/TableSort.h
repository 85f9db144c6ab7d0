// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two orders of the reminder table: by next date and by text. Both move whole records
// within slots 1..RecCount of Reminders, deleted slots too, and keep equal keys in order.

namespace Common {

// Earlier StartDate first. Every StartDate in slots 1..RecCount (deleted ones included) is
// read before anything moves: an unreadable one throws EConvertError and leaves the table as
// it was.
void SortTableByDate();

// ReminderText by the code of each 8-bit character, case-sensitive, no locale; where one
// text begins the other, the shorter comes first. Cannot fail.
void SortTableByText();

} // namespace Common
