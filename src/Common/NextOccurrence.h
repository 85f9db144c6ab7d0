// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The repeat rules: moving a reminder on to its next occurrence.

#include "Common/DateText.h"
#include "Common/Record.h"

#include <optional>

namespace Common {

// Working values shared with the check run and the current-reminder dialog. Each call of
// AdvanceReminder overwrites both: NextDate ends as the reminder's new date (the base date
// when the rule gives none), LastDate is its end date.
extern Date NextDate;
extern Date LastDate;

// Moves the reminder in the given slot (1 to RecCount) to its next date under its repeat
// rule, and marks it finished (Deleted := 1) when there is no next date or the next date
// lies after its end date. Changes the table only. Throws EConvertError, leaving the
// reminder untouched, when a date it reads is not a valid date.
void AdvanceReminder(int slot);

// AdvanceReminder's move made on any record, such as a copy that must not reach the table: the
// dates it would leave in NextDate and LastDate are returned instead.
struct AdvancedDates {
    Date next;
    Date last;
};
AdvancedDates AdvanceRecord(TReminderRec& r);

// The check run's catch-up of a reminder that moves on from its own date (not a task), on any
// record: r is moved on exactly as calling AdvanceRecord while today is later than the next
// date would, stopping when a call finishes it or does not bring the next date forward. The
// next date starts as windowStart, the first day of the notice window; due is the date
// StartDate names and last the end date. Returns the date StartDate then names and the next
// date the last of those calls left. Far behind, it costs as much as a few calls: the steps
// between are jumped, and the new StartDate is written once.
struct CaughtUp {
    Date due;
    Date next;
};
CaughtUp CatchUpRecord(TReminderRec& r, Date due, Date windowStart, Date last, Date today);

// The date the reminder's rule gives after base, as AdvanceReminder would store it; nothing
// for one time, an unknown rule, or a date past the years a date text can hold.
std::optional<Date> NextRuleDate(const TReminderRec& r, Date base);

} // namespace Common
