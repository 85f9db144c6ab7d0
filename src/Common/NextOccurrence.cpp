// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/NextOccurrence.h"

#include "Common/Record.h"
#include "Common/ReminderTable.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <string>

namespace Common {

Date NextDate;
Date LastDate;

namespace {

using namespace std::chrono;

static_assert(std::numeric_limits<days::rep>::digits >= 63,
              "day offsets of 7 x any 32-bit interval must not overflow");

// The dates a DateText can hold: four-digit years only.
constexpr Date EarliestDate = year(1) / January / 1;
constexpr Date LatestDate = year(9999) / December / 31;

// The date a rule moves to; nothing when it gives no next date.
using Step = std::optional<Date>;

Step daysLater(Date base, std::int64_t offset)
{
    const Date d = base + days(offset);
    if (d < EarliestDate || d > LatestDate)
        return std::nullopt;
    return d;
}

// Months are counted as year * 12 + month - 1, so that intervals carry into the year.
std::int64_t monthNumber(const year_month_day& ymd)
{
    return std::int64_t(int(ymd.year())) * 12 + (unsigned(ymd.month()) - 1);
}

unsigned monthLength(std::int64_t monthNo)
{
    const year y(int(monthNo / 12));
    const month m(unsigned(monthNo % 12) + 1);
    return unsigned(year_month_day_last(y, month_day_last(m)).day());
}

Date dateOf(std::int64_t monthNo, unsigned day)
{
    return MakeDate(int(monthNo / 12), unsigned(monthNo % 12) + 1, day);
}

// The same day of the month, months later (or earlier). A day the target month lacks becomes
// its last day: for the monthly rule that is exactly its month-end table (02/29..02/31, 04/31,
// 06/31, 09/31, 11/31), and it keeps every other rule that holds on to the day from naming a
// date that does not exist (including February 29 in the century years that are not leap years).
Step monthsLater(Date base, std::int64_t months, unsigned day)
{
    const std::int64_t target = monthNumber(year_month_day(base)) + months;
    if (target < 1 * 12 || target >= 10000 * 12)   // outside years 1 to 9999
        return std::nullopt;
    return dateOf(target, std::min(day, monthLength(target)));
}

Step sameDayMonthsLater(Date base, std::int64_t months)
{
    return monthsLater(base, months, unsigned(year_month_day(base).day()));
}

// The next chosen weekday after base, one to seven days on; base itself when none is chosen.
Step nextChosenWeekday(Date base, const FlagBytes<7>& weekDays)
{
    const int w = DayOfWeek(base);
    for (int j = 1; j <= 7; ++j) {
        if (weekDays.isOn((w - 1 + j) % 7 + 1))
            return daysLater(base, j);
    }
    return daysLater(base, 0);
}

// The next chosen day of the month after base. The month that follows is laid out with the
// current month's length, so a day in it is counted that far on (from 01/31/2023 with only the
// last day chosen, 31 days on: 03/03/2023).
Step nextChosenMonthDay(Date base, const FlagBytes<31>& monthDays)
{
    const year_month_day ymd(base);
    const int d = int(unsigned(ymd.day()));
    const int length = int(monthLength(monthNumber(ymd)));
    bool chosen[31 + 1] = {};
    for (int k = 1; k <= length; ++k)
        chosen[k] = monthDays.isOn(k);
    if (monthDays.isOn(31))
        chosen[length] = true;
    for (int k = d + 1; k <= d + length; ++k) {
        if (chosen[k > length ? k - length : k])
            return daysLater(base, k - d);
    }
    return daysLater(base, 0);
}

// How many months one step of a month-based rule moves; 0 for the other rules.
std::int64_t monthsPerStep(const TReminderRec& r)
{
    switch (r.Frequency) {
    case frMonthly:
    case frLastDayOfMonth: return 1;
    case frSemiAnnually: return 6;
    case frAnnually: return 12;
    case frEveryNMonths: return r.FreqInt;
    case frEveryNYears: return 12 * std::int64_t(r.FreqInt);
    default: return 0;
    }
}

// How many days one step of a fixed-day rule moves; 0 for the other rules.
std::int64_t daysPerStep(const TReminderRec& r)
{
    switch (r.Frequency) {
    case frDaily: return 1;
    case frWeekly: return 7;
    case frBiWeekly: return 14;
    case frEveryNDays: return r.FreqInt;
    case frEveryNWeeks: return 7 * std::int64_t(r.FreqInt);
    default: return 0;
    }
}

Step applyRule(const TReminderRec& r, Date base)
{
    switch (r.Frequency) {
    case frDaily:
    case frWeekly:
    case frBiWeekly:
    case frEveryNDays:
    case frEveryNWeeks: return daysLater(base, daysPerStep(r));
    case frLastDayOfMonth: return monthsLater(base, 1, 31);
    case frMonthly:
    case frSemiAnnually:
    case frAnnually:
    case frEveryNMonths:
    case frEveryNYears: return sameDayMonthsLater(base, monthsPerStep(r));
    case frNTimesPerWeek: return nextChosenWeekday(base, r.WeekDays);
    case frNTimesPerMonth: return nextChosenMonthDay(base, r.MonthDays);
    default: return std::nullopt;   // one time: no next date
    }
}

// Three rules write the month without a leading zero; stored files and the list show it.
std::string storedText(std::uint8_t frequency, Date d)
{
    std::string text = FormatDateText(d);
    const bool shortMonth = frequency == frLastDayOfMonth || frequency == frSemiAnnually
                            || frequency == frEveryNMonths;
    if (shortMonth && text[0] == '0')
        text.erase(0, 1);
    return text;
}

// One call of AdvanceReminder on dates: the NextDate it leaves, whether it finishes the
// reminder, and the date it stores (nothing when StartDate is kept).
struct Advance {
    Date nextDate;
    bool finished;
    Step stored;
};

Advance advanceFrom(const TReminderRec& r, Date base, Date last)
{
    // An unknown code applies no rule; only the end-date test is made.
    if (r.Frequency > frNTimesPerMonth)
        return {base, base > last, std::nullopt};
    if (const Step next = applyRule(r, base))
        return {*next, *next > last, next};
    // No next date (one time, or a date past year 9999 or before year 1): finished, with
    // StartDate kept. NextDate stays the base date, which for all but a task is the reminder's
    // own date, so a caller waiting for the date to move on sees no move either.
    return {base, true, std::nullopt};
}

// The day a month-based rule that keeps its day holds after `steps` steps of `months` months
// from month monthNo: each month it lands in that is shorter cuts the day back for good. Only
// days past 28 can be cut, by the months of the year the steps land in (which repeat within 12
// steps) and, for the 29th, by February in the common years (which repeat within 400 years).
unsigned keptDay(std::int64_t monthNo, std::int64_t months, std::int64_t steps, unsigned day)
{
    std::int64_t done = 0;
    while (day > 28 && done < steps) {
        std::int64_t cut = 0;
        for (std::int64_t i = done + 1; i <= std::min(done + 12, steps) && cut == 0; ++i) {
            const unsigned length = monthLength(monthNo + i * months);
            if (length < day)
                cut = i;
            else if (day == 29 && length == 29) {
                // February of a leap year: the next common one this walk meets, if any.
                const std::int64_t every = 12 / std::gcd(months % 12, std::int64_t(12));
                for (std::int64_t j = i; j <= steps && j < i + 400 * every; j += every) {
                    if (monthLength(monthNo + j * months) == 28) {
                        cut = j;
                        break;
                    }
                }
                if (cut == 0)
                    return day;
            }
        }
        if (cut == 0)
            return day;
        day = monthLength(monthNo + cut * months);
        done = cut;
    }
    return day;
}

// A date the one-by-one walk of the rule from `at` reaches before `limit`, as late as can be
// found without walking; `at` itself when there is none. `at` must be a date the rule moved to
// from an earlier one, so that it lies on the rule's pattern.
Date jumpTowards(const TReminderRec& r, Date at, Date limit)
{
    if (at >= limit)
        return at;
    if (const std::int64_t step = daysPerStep(r); step > 0)
        return at + days((limit - at - days(1)).count() / step * step);

    if (const std::int64_t months = monthsPerStep(r); months > 0) {
        const year_month_day from(at);
        const std::int64_t monthNo = monthNumber(from);
        // The last step that still lands in a month before the limit's.
        const std::int64_t steps = (monthNumber(year_month_day(limit)) - monthNo - 1) / months;
        if (steps <= 0)
            return at;
        const std::int64_t target = monthNo + steps * months;
        const unsigned day = r.Frequency == frLastDayOfMonth
                                 ? monthLength(target)
                                 : keptDay(monthNo, months, steps, unsigned(from.day()));
        return dateOf(target, day);
    }

    if (r.Frequency == frNTimesPerWeek) {
        // Every chosen weekday after `at` is reached, so whole weeks on is on the walk too.
        for (int d = 1; d <= 7; ++d) {
            if (r.WeekDays.isOn(d))
                return at + days((limit - at - days(1)).count() / 7 * 7);
        }
        return at;
    }

    if (r.Frequency == frNTimesPerMonth) {
        // The walk passes every July and December after `at` (no step can leap over a month
        // of 31 days) and leaves both for the first chosen day of the month that follows.
        int first = 0;
        for (int d = 31; d >= 1; --d) {
            if (r.MonthDays.isOn(d))
                first = d;
        }
        if (first == 0)
            return at;
        const std::int64_t fromMonth = monthNumber(year_month_day(at));
        const std::int64_t limitMonth = monthNumber(year_month_day(limit));
        for (std::int64_t m = limitMonth; m > fromMonth; --m) {
            const unsigned monthOfYear = unsigned(m % 12) + 1;
            if (monthOfYear != 1 && monthOfYear != 8)
                continue;
            const Date entry = dateOf(m, unsigned(first));
            if (entry < limit)
                return entry;
        }
        return at;
    }
    return at;
}

} // namespace

std::optional<Date> NextRuleDate(const TReminderRec& r, Date base)
{
    return applyRule(r, base);
}

AdvancedDates AdvanceRecord(TReminderRec& r)
{
    // Both dates are read before anything is written, so a bad one leaves the reminder as it was.
    const Date base = r.ReminderType == rtTaskReminder ? Today() : ParseDateText(r.StartDate.view());
    const Date last = ParseDateText(r.EndDate.view());
    const Advance next = advanceFrom(r, base, last);
    if (next.stored)
        r.StartDate = storedText(r.Frequency, *next.stored);
    if (next.finished)
        r.Deleted = 1;
    return {next.nextDate, last};
}

void AdvanceReminder(int slot)
{
    const AdvancedDates dates = AdvanceRecord(Reminders[slot]);
    NextDate = dates.next;
    LastDate = dates.last;
}

CaughtUp CatchUpRecord(TReminderRec& r, Date due, Date windowStart, Date last, Date today)
{
    assert(r.ReminderType != rtTaskReminder);
    Date at = due;
    Date nextDate = windowStart;
    bool stored = false;
    bool forward = false;
    while (today > nextDate) {
        const Date before = nextDate;
        // The steps skipped land before today and the end date and each moves forward, so
        // none of them would have ended the walk.
        if (forward)
            at = jumpTowards(r, at, std::min(today, last + days(1)));
        const Advance next = advanceFrom(r, at, last);
        forward = next.stored && *next.stored > at;
        if (next.stored) {
            at = *next.stored;
            stored = true;
        }
        nextDate = next.nextDate;
        if (next.finished) {
            r.Deleted = 1;
            break;
        }
        if (nextDate <= before)
            break;
    }
    if (stored)
        r.StartDate = storedText(r.Frequency, at);
    return {at, nextDate};
}

} // namespace Common
