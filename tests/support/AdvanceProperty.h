// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What must hold after any call of AdvanceReminder, whatever the record held; for the
// random-record test and for fuzz targets.

#include "Common/DateText.h"
#include "Common/NextOccurrence.h"
#include "Common/Record.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

namespace TestSupport {

// The record as the rules saw it, and the outcome of one call on it: empty when everything
// holds, else what went wrong. threw: the call ended with EConvertError.
inline std::string AdvanceViolation(const Common::TReminderRec& before, const Common::TReminderRec& after,
                                    Common::Date today, bool threw)
{
    using namespace Common;
    const bool isTask = before.ReminderType == rtTaskReminder;
    const auto base = isTask ? std::optional<Date>(today) : TryParseDateText(before.StartDate.view());
    const auto end = TryParseDateText(before.EndDate.view());

    if (threw) {
        if (base && end)
            return "threw although both dates it reads are valid";
        if (std::memcmp(&before, &after, sizeof before) != 0)
            return "changed the record before failing";
        return {};
    }
    if (!base || !end)
        return "accepted an invalid date";

    // Only StartDate and Deleted may change.
    TReminderRec restored = after;
    restored.StartDate = before.StartDate;
    restored.Deleted = before.Deleted;
    if (std::memcmp(&before, &restored, sizeof before) != 0)
        return "changed a field other than StartDate and Deleted";
    if (after.Deleted != before.Deleted && after.Deleted != 1)
        return "wrote a Deleted byte other than 1";

    if (LastDate != *end)
        return "LastDate is not the end date";
    const bool moved = std::memcmp(&before.StartDate, &after.StartDate, sizeof before.StartDate) != 0;
    // A task never reads its StartDate, so a damaged one is only replaced when the task moves.
    const auto stored = TryParseDateText(after.StartDate.view());
    if (!stored && (moved || !isTask))
        return "stored StartDate '" + after.StartDate.str() + "' is not a valid date";
    const bool finished = after.Deleted != 0 && before.Deleted == 0;
    if (before.Frequency == frOneTime || before.Frequency > frNTimesPerMonth) {
        if (moved)
            return "a rule without a next date moved StartDate";
        if (NextDate != *base)
            return "NextDate is not the base date";
        const bool shouldFinish = before.Frequency == frOneTime || NextDate > LastDate;
        if (before.Deleted == 0 && finished != shouldFinish)
            return "Deleted does not follow the end-date test";
        return {};
    }

    // The rule's own result: NextDate is what StartDate now names, stored in the rule's form.
    const auto ruleResult = [&]() -> std::string {
        if (!stored || NextDate != *stored)
            return "NextDate is not the stored StartDate";
        if (before.Deleted == 0 && finished != (NextDate > LastDate))
            return "Deleted does not follow the end-date test";
        const bool shortMonth = before.Frequency == frLastDayOfMonth || before.Frequency == frSemiAnnually
                                || before.Frequency == frEveryNMonths;
        std::string expected = FormatDateText(NextDate);
        if (shortMonth && expected[0] == '0')
            expected.erase(0, 1);
        if (after.StartDate.view() != expected)
            return "stored '" + after.StartDate.str() + "' instead of '" + expected + "'";
        return {};
    };
    const std::string asResult = ruleResult();
    if (moved || asResult.empty())
        return asResult;

    // Otherwise there was no next date: StartDate kept, finished, NextDate left at the base date.
    // Only an interval or a base date in year 9999 can lead past the last four-digit year.
    if (NextDate != *base)
        return "StartDate kept, but NextDate is neither it nor the base date";
    if (before.Deleted == 0 && !finished)
        return "no next date, but the reminder is not finished";
    const bool byInterval = before.Frequency >= frEveryNDays && before.Frequency <= frEveryNYears;
    if (!byInterval && int(std::chrono::year_month_day(*base).year()) != 9999)
        return "no next date from " + FormatDateText(*base);
    return {};
}

} // namespace TestSupport
