// SPDX-License-Identifier: GPL-3.0-or-later
// Writes ./Quorvdat.Dat with reminders of every rule and type but tasks, and prints for each
// the dates the program gives it, acknowledged one after another: its text, "ended" when the
// end date (or a rule that stops moving) ended the list or "capped" when the export's limits
// did, and the dates as yyyy-mm-dd.

#include "Common/DateText.h"
#include "Common/CalendarMapping.h"
#include "Common/NextOccurrence.h"
#include "Common/ReminderTable.h"
#include "support/RecordFixtures.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

using namespace Common;

namespace {

struct Case {
    std::uint8_t frequency;
    const char* start;
    const char* end = "12/31/9999";
    std::int32_t freqInt = 1;
    std::initializer_list<int> days = {};   // weekdays (1 = Sunday) or month days (31 = last day)
};

// Starts on and off each rule's pattern, on days that later months or years lack, and end dates
// that cut the list short.
const Case Cases[] = {
    {frOneTime, "03/04/2025"},
    {frDaily, "12/30/2024", "02/15/2025"},
    {frWeekly, "02/26/2024"},
    {frBiWeekly, "12/20/2024", "12/31/2026"},
    {frMonthly, "01/15/2025"},
    {frMonthly, "01/28/2025", "12/31/2030"},
    {frMonthly, "01/29/2024"},
    {frMonthly, "01/31/2025", "12/31/2027"},
    {frMonthly, "03/30/2025"},
    {frLastDayOfMonth, "1/31/2025"},
    {frLastDayOfMonth, "02/29/2024", "12/31/2026"},
    {frLastDayOfMonth, "01/10/2023"},
    {frSemiAnnually, "3/15/2024"},
    {frSemiAnnually, "08/31/2024"},
    {frAnnually, "07/04/2024"},
    {frAnnually, "02/29/2024"},
    {frAnnually, "12/31/2024", "12/31/2040"},
    {frEveryNDays, "02/25/2024", "12/31/9999", 10},
    {frEveryNDays, "02/25/2024", "12/31/9999", 0},
    {frEveryNWeeks, "02/25/2024", "12/31/2030", 3},
    {frEveryNMonths, "11/20/2024", "12/31/9999", 3},
    {frEveryNMonths, "05/31/2024", "12/31/9999", 5},
    {frEveryNMonths, "01/15/2024", "12/31/9999", 13},
    {frEveryNYears, "05/01/2024", "12/31/9999", 2},
    {frEveryNYears, "02/29/2096", "12/31/9999", 4},
    {frNTimesPerWeek, "03/11/2024", "12/31/9999", 1, {2, 4, 6}},
    {frNTimesPerWeek, "03/07/2024", "12/31/2025", 1, {3, 5}},
    {frNTimesPerWeek, "03/09/2024", "12/31/9999", 1, {2}},
    {frNTimesPerWeek, "03/09/2024"},
    {frNTimesPerMonth, "03/15/2024", "12/31/9999", 1, {15, 30}},
    {frNTimesPerMonth, "03/01/2024", "12/31/9999", 1, {1, 10, 31}},
    {frNTimesPerMonth, "04/15/2024", "12/31/9999", 1, {31}},
    {frNTimesPerMonth, "01/30/2023", "12/31/9999", 1, {30}},
    {frNTimesPerMonth, "03/12/2024", "12/31/9999", 1, {5, 20}},
    // Days some months lack, month ends, large intervals and far years.
    {frMonthly, "01/29/2025"},
    {frMonthly, "02/29/2024"},
    {frMonthly, "12/31/2024", "12/31/2028"},
    {frLastDayOfMonth, "12/31/2024"},
    {frSemiAnnually, "02/29/2024"},
    {frSemiAnnually, "03/31/2025", "12/31/2035"},
    {frAnnually, "12/31/2990"},
    {frDaily, "12/25/2999"},
    {frEveryNDays, "01/31/2025", "12/31/9999", 400},
    {frEveryNWeeks, "02/29/2024", "12/31/9999", 52},
    {frEveryNMonths, "01/31/2025", "12/31/9999", 25},
    {frEveryNMonths, "10/30/2024", "12/31/9999", 1},
    {frEveryNYears, "02/28/2024", "12/31/9999", 100},
    {frNTimesPerWeek, "03/06/2024", "12/31/9999", 1, {1, 2, 3, 4, 5, 6, 7}},
    {frNTimesPerWeek, "03/06/2024", "12/31/2027", 1, {1, 7}},
    {frNTimesPerMonth, "01/29/2025", "12/31/9999", 1, {29, 30, 31}},
    {frNTimesPerMonth, "02/28/2024", "12/31/9999", 1, {31}},
    {frNTimesPerMonth, "02/10/2025", "12/31/9999", 1, {1, 28}},
};

const std::uint8_t Types[] = {rtEventReminder, rtEventNotice, rtMoneyReminder};

std::string iso(Date d)
{
    const std::chrono::year_month_day ymd(d);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return text;
}

} // namespace

int main()
{
    std::vector<TReminderRec> records;
    for (std::size_t i = 0; i < std::size(Cases); ++i) {
        const Case& c = Cases[i];
        TReminderRec r = TestSupport::MakeRecord({.text = "Case " + std::to_string(i + 1), .start = c.start,
                                                  .end = c.end, .frequency = c.frequency,
                                                  .type = Types[i % std::size(Types)], .freqInt = c.freqInt});
        for (const int d : c.days)
            (c.frequency == frNTimesPerWeek ? r.WeekDays[d] : r.MonthDays[d]) = 1;
        records.push_back(r);
    }
    TestSupport::WriteDataFile(records);

    // The calendar file holds dates up to the year 3000 and lists at most MaxListedDates.
    const Date lastCalendarDate = MakeDate(3000, 12, 31);
    for (const TReminderRec& r : records) {
        TestSupport::FillTable({r});
        std::vector<Date> dates{ParseDateText(r.StartDate.view())};
        bool ended = false;
        while (!ended && int(dates.size()) < MaxListedDates) {
            AdvanceReminder(1);
            ended = Reminders[1].isDeleted() || NextDate <= dates.back();
            if (!ended && NextDate > lastCalendarDate)
                break;
            if (!ended)
                dates.push_back(NextDate);
        }
        std::printf("%s\t%s\t", r.ReminderText.str().c_str(), ended ? "ended" : "capped");
        for (std::size_t k = 0; k < dates.size(); ++k)
            std::printf("%s%s", k ? " " : "", iso(dates[k]).c_str());
        std::printf("\n");
    }
    return 0;
}
