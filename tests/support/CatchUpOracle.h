// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check run's catch-up made one AdvanceReminder call at a time, the way the rules define
// it, and a comparison of the jumping catch-up against it; for the table tests and the fuzz
// target.

#include "Common/DateText.h"
#include "Common/NextOccurrence.h"
#include "Common/Record.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace TestSupport {

// Moves the reminder on while today is later than the next date, one AdvanceRecord call at a
// time; ends when a call finishes it or leaves the next date no later than before, or after
// maxCalls calls (then nothing). The next date starts as the first day of the notice window.
inline std::optional<Common::CaughtUp> CatchUpOneByOne(Common::TReminderRec& r, Common::Date windowStart,
                                                       Common::Date today, std::int64_t maxCalls)
{
    using namespace Common;
    Date next = windowStart;
    for (std::int64_t calls = 0; today > next; ++calls) {
        if (calls == maxCalls)
            return std::nullopt;
        const Date before = next;
        next = AdvanceRecord(r).next;
        if (r.isDeleted() || next <= before)
            break;
    }
    return CaughtUp{ParseDateText(r.StartDate.view()), next};
}

// The fewest days one move of the rule can bring a reminder forward, so that a test can keep
// the one-by-one walk to a number of calls by the distance it starts from.
inline std::int64_t ShortestStep(const Common::TReminderRec& r)
{
    using namespace Common;
    switch (r.Frequency) {
    case frWeekly: return 7;
    case frBiWeekly: return 14;
    case frEveryNDays: return std::max<std::int64_t>(1, r.FreqInt);
    case frEveryNWeeks: return std::max<std::int64_t>(1, 7 * std::int64_t(r.FreqInt));
    case frMonthly:
    case frLastDayOfMonth: return 28;
    case frSemiAnnually: return 181;
    case frAnnually: return 365;
    case frEveryNMonths: return std::max<std::int64_t>(1, 28 * std::int64_t(r.FreqInt));
    case frEveryNYears: return std::max<std::int64_t>(1, 365 * std::int64_t(r.FreqInt));
    default: return 1;
    }
}

// Both catch-ups of the reminder (whose dates must be valid) on the given day, from the state
// the check run examines it in. Empty when they agree in every byte and date, "too long" when
// the one-by-one walk needs more than maxCalls calls, else what differs.
inline std::string CatchUpMismatch(const Common::TReminderRec& rec, Common::Date today,
                                   std::int64_t maxCalls = std::numeric_limits<std::int64_t>::max())
{
    using namespace Common;
    const Date start = ParseDateText(rec.StartDate.view());
    const Date windowStart = start - std::chrono::days(rec.NoticeDays);
    TReminderRec walked = rec, jumped = rec;
    const auto byWalk = CatchUpOneByOne(walked, windowStart, today, maxCalls);
    if (!byWalk)
        return "too long";
    const CaughtUp byJump = CatchUpRecord(jumped, start, windowStart, ParseDateText(rec.EndDate.view()), today);

    auto text = [](Date d) { return FormatDateText(d); };
    std::string diff;
    if (jumped.StartDate.view() != walked.StartDate.view())
        diff += " StartDate '" + jumped.StartDate.str() + "' instead of '" + walked.StartDate.str() + "';";
    if (jumped.Deleted != walked.Deleted)
        diff += " Deleted " + std::to_string(jumped.Deleted) + " instead of " + std::to_string(walked.Deleted) + ";";
    if (byJump.next != byWalk->next)
        diff += " next date " + text(byJump.next) + " instead of " + text(byWalk->next) + ";";
    if (byJump.due != byWalk->due)
        diff += " due " + text(byJump.due) + " instead of " + text(byWalk->due) + ";";
    if (diff.empty() && std::memcmp(&jumped, &walked, sizeof rec) != 0)
        diff = " the records differ in their bytes;";
    return diff;
}

} // namespace TestSupport
