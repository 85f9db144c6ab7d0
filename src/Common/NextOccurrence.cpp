// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/NextOccurrence.h"

#include "Common/Record.h"
#include "Common/ReminderTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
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

// The new StartDate a rule gives: the date and the text it is stored as.
struct Occurrence {
    Date date;
    std::string text;
};
// Nothing when the rule gives no next date.
using Move = std::optional<Occurrence>;

Move daysLater(Date base, std::int64_t offset)
{
    const Date d = base + days(offset);
    if (d < EarliestDate || d > LatestDate)
        return std::nullopt;
    return Occurrence{d, FormatDateText(d)};
}

// Three rules write the month without a leading zero; stored files and the list show it.
enum class MonthForm { TwoDigits, NoLeadingZero };

// The same day of the month, months later (or earlier), the interval carried into the year.
// A day the target month lacks becomes its last day: for the monthly rule that is exactly its
// month-end table (02/29..02/31, 04/31, 06/31, 09/31, 11/31), and it keeps every other rule
// that holds on to the day from naming a date that does not exist (including February 29 in
// the century years that are not leap years).
Move monthsLater(Date base, std::int64_t months, unsigned day, MonthForm form)
{
    const year_month_day ymd(base);
    const std::int64_t total = std::int64_t(int(ymd.year())) * 12 + (unsigned(ymd.month()) - 1) + months;
    if (total < 1 * 12 || total >= 10000 * 12)   // outside years 1 to 9999
        return std::nullopt;
    const int y = int(total / 12);
    const unsigned m = unsigned(total % 12) + 1;
    const unsigned lastDay = unsigned(year_month_day_last(year(y), month_day_last(month(m))).day());
    const unsigned d = std::min(day, lastDay);
    char text[16];
    std::snprintf(text, sizeof text, form == MonthForm::TwoDigits ? "%02u/%02u/%04d" : "%u/%02u/%04d", m, d, y);
    return Occurrence{MakeDate(y, m, d), text};
}

Move sameDayMonthsLater(Date base, std::int64_t months, MonthForm form)
{
    return monthsLater(base, months, unsigned(year_month_day(base).day()), form);
}

// The next chosen weekday after base, one to seven days on; base itself when none is chosen.
Move nextChosenWeekday(Date base, const FlagBytes<7>& weekDays)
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
Move nextChosenMonthDay(Date base, const FlagBytes<31>& monthDays)
{
    const year_month_day ymd(base);
    const int d = int(unsigned(ymd.day()));
    const int length = int(unsigned(year_month_day_last(ymd.year(), month_day_last(ymd.month())).day()));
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

Move applyRule(const TReminderRec& r, Date base)
{
    switch (r.Frequency) {
    case frDaily: return daysLater(base, 1);
    case frWeekly: return daysLater(base, 7);
    case frBiWeekly: return daysLater(base, 14);
    case frMonthly: return sameDayMonthsLater(base, 1, MonthForm::TwoDigits);
    case frLastDayOfMonth: return monthsLater(base, 1, 31, MonthForm::NoLeadingZero);
    case frSemiAnnually: return sameDayMonthsLater(base, 6, MonthForm::NoLeadingZero);
    case frAnnually: return sameDayMonthsLater(base, 12, MonthForm::TwoDigits);
    case frEveryNDays: return daysLater(base, r.FreqInt);
    case frEveryNWeeks: return daysLater(base, 7 * std::int64_t(r.FreqInt));
    case frEveryNMonths: return sameDayMonthsLater(base, r.FreqInt, MonthForm::NoLeadingZero);
    case frEveryNYears: return sameDayMonthsLater(base, 12 * std::int64_t(r.FreqInt), MonthForm::TwoDigits);
    case frNTimesPerWeek: return nextChosenWeekday(base, r.WeekDays);
    case frNTimesPerMonth: return nextChosenMonthDay(base, r.MonthDays);
    default: return std::nullopt;   // one time: no next date
    }
}

} // namespace

std::optional<Date> NextRuleDate(const TReminderRec& r, Date base)
{
    if (const Move next = applyRule(r, base))
        return next->date;
    return std::nullopt;
}

AdvancedDates AdvanceRecord(TReminderRec& r)
{
    // Both dates are read before anything is written, so a bad one leaves the reminder as it was.
    const Date base = r.ReminderType == rtTaskReminder ? Today() : ParseDateText(r.StartDate.view());
    AdvancedDates dates{base, ParseDateText(r.EndDate.view())};

    // An unknown code applies no rule; only the end-date test below is made.
    if (r.Frequency > frNTimesPerMonth) {
        if (dates.next > dates.last)
            r.Deleted = 1;
        return dates;
    }

    if (const Move next = applyRule(r, base)) {
        r.StartDate = next->text;
        dates.next = next->date;
        if (dates.next > dates.last)
            r.Deleted = 1;
    } else {
        // No next date (one time, or a date past year 9999 or before year 1): finished, with
        // StartDate kept. The next date stays the base date, which for all but a task is the
        // reminder's own date, so a caller waiting for the date to move on sees no move either.
        r.Deleted = 1;
    }
    return dates;
}

void AdvanceReminder(int slot)
{
    const AdvancedDates dates = AdvanceRecord(Reminders[slot]);
    NextDate = dates.next;
    LastDate = dates.last;
}

} // namespace Common
