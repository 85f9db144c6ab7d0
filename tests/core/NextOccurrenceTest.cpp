// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/DateText.h"
#include "Common/Errors.h"
#include "Common/NextOccurrence.h"
#include "Common/ReminderTable.h"
#include "support/AdvanceProperty.h"
#include "support/CatchUpOracle.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>
#include <random>

using namespace Common;
using TestSupport::MakeRecord;
using TestSupport::RecordFields;

namespace {

// Acknowledge day for the tasks; a Sunday.
const Date TestToday = MakeDate(2024, 3, 10);

// One row is one record, one call of AdvanceReminder and the outcome it must have. Rows are filled
// by position, so a new member belongs at the end: put in the middle, it would shift the values of
// the longer rows into the wrong members. The defaults let a row stop after its last unusual
// value.
struct RuleCase {
    const char* proves;
    std::uint8_t frequency;
    const char* start;
    const char* expected;            // StartDate afterwards
    // Whether Deleted must be 1 after the move. That happens in two ways: with no next date the
    // old text stays (12/15/9999 monthly), while a next date past the end date is still written
    // (daily from 12/31/2024 with that same end gives 01/01/2025).
    bool finished = false;
    // Read as days, weeks, months or years depending on the frequency. Zero, negative and extreme
    // values are legal input here, so a rule must neither loop on them nor overflow.
    std::int32_t freqInt = 1;
    std::vector<int> days = {};   // chosen weekdays (1 = Sunday) or days of the month (31 = LDOM)
    // The last day of the calendar, so that a row without its own end date can finish only by
    // having no next date or by being a one time reminder.
    const char* end = "12/31/9999";
    std::uint8_t type = rtEventReminder;
    const char* next = nullptr;      // NextDate when it is not the stored StartDate
};

// Gives the tests below a fixed today, since tasks count from today and their expected dates would
// otherwise change with the clock. A test may set another day for itself; TearDown drops it again.
class NextOccurrence : public ::testing::Test {
protected:
    void SetUp() override { SetTodayForTesting(TestToday); }
    // Takes back the fixed day, including one set inside a test, so that it does not reach tests
    // that run later in the same process.
    void TearDown() override { SetTodayForTesting(std::nullopt); }

    // Makes the record the whole content of the global Reminders table. Slots count from 1, so the
    // tests then call AdvanceReminder(1) and read Reminders[1].
    static void put(const TReminderRec& r)
    {
        TestSupport::FillTable({r});
    }
};

// Expected dates are compared as text, so the month's leading zero matters: the last-day,
// semi-annual and every-N-months rules write 1/31/2025, the others 01/31/2025. A rule without a
// chosen day still rewrites its date (3/7/2024 becomes 03/07/2024), while an unknown frequency
// leaves the text alone. A day cut back by a short month stays cut back, because the next move
// starts from the stored date: Jan 31 gives Feb 28, and that gives Mar 28. The LDOM flag adds the
// length of the current month when starting from its last day, so 01/31/2023 plus 31 days is
// 03/03/2023.
const RuleCase ruleCases[] = {
    {"one time finishes and keeps its date", frOneTime, "05/01/2024", "05/01/2024", true},
    {"daily", frDaily, "02/28/2024", "02/29/2024"},
    {"daily reads a month without leading zero", frDaily, "2/29/2024", "03/01/2024"},
    {"weekly across the year end", frWeekly, "12/28/2024", "01/04/2025"},
    {"biweekly", frBiWeekly, "12/20/2024", "01/03/2025"},

    {"monthly from Jan 31 in a leap year", frMonthly, "01/31/2024", "02/29/2024"},
    {"monthly from Jan 31 in a common year", frMonthly, "01/31/2023", "02/28/2023"},
    {"monthly from Jan 30 in a common year", frMonthly, "01/30/2023", "02/28/2023"},
    {"monthly from Mar 31", frMonthly, "03/31/2024", "04/30/2024"},
    {"monthly from May 31", frMonthly, "05/31/2024", "06/30/2024"},
    {"monthly from Aug 31", frMonthly, "08/31/2024", "09/30/2024"},
    {"monthly from Oct 31", frMonthly, "10/31/2024", "11/30/2024"},
    {"monthly into the next year", frMonthly, "12/15/2024", "01/15/2025"},
    {"monthly from Feb 29", frMonthly, "02/29/2024", "03/29/2024"},
    {"monthly keeps a day once cut back", frMonthly, "02/28/2023", "03/28/2023"},
    {"monthly in 2100, not a leap year", frMonthly, "01/29/2100", "02/28/2100"},
    {"monthly in 2096, a leap year", frMonthly, "01/31/2096", "02/29/2096"},
    {"monthly past year 9999 has no next date", frMonthly, "12/15/9999", "12/15/9999", true},

    {"last day of month", frLastDayOfMonth, "11/30/2024", "12/31/2024"},
    {"last day of month, short month text", frLastDayOfMonth, "12/31/2024", "1/31/2025"},
    {"last day of month from Jan 31, leap year", frLastDayOfMonth, "01/31/2024", "2/29/2024"},
    {"last day of month from any day", frLastDayOfMonth, "01/10/2023", "2/28/2023"},
    {"last day of month, Feb 2100", frLastDayOfMonth, "01/05/2100", "2/28/2100"},

    {"semi-annual", frSemiAnnually, "03/15/2024", "9/15/2024"},
    {"semi-annual into the next year", frSemiAnnually, "08/15/2024", "2/15/2025"},
    {"semi-annual from Aug 31 takes Feb 28", frSemiAnnually, "08/31/2024", "2/28/2025"},
    {"semi-annual from Aug 31 into a leap year", frSemiAnnually, "08/31/2023", "2/29/2024"},
    {"semi-annual from Dec 31 takes Jun 30", frSemiAnnually, "12/31/2024", "6/30/2025"},
    {"semi-annual to a two-digit month", frSemiAnnually, "04/30/2024", "10/30/2024"},

    {"annual", frAnnually, "07/04/2024", "07/04/2025"},
    {"annual from Feb 29 takes Feb 28", frAnnually, "02/29/2024", "02/28/2025"},
    {"annual past year 9999 has no next date", frAnnually, "12/31/9999", "12/31/9999", true},

    {"every 10 days", frEveryNDays, "02/25/2024", "03/06/2024", false, 10},
    {"every 0 days stays", frEveryNDays, "2/25/2024", "02/25/2024", false, 0},
    {"every -3 days goes back", frEveryNDays, "02/25/2024", "02/22/2024", false, -3},
    {"every INT_MAX days has no next date", frEveryNDays, "02/25/2024", "02/25/2024", true, INT_MAX},
    {"every INT_MIN days has no next date", frEveryNDays, "02/25/2024", "02/25/2024", true, INT_MIN},
    {"every 2 weeks", frEveryNWeeks, "02/25/2024", "03/10/2024", false, 2},
    {"every INT_MAX weeks has no next date", frEveryNWeeks, "02/25/2024", "02/25/2024", true, INT_MAX},

    {"every 3 months into the next year", frEveryNMonths, "11/20/2024", "2/20/2025", false, 3},
    {"every 12 months", frEveryNMonths, "05/10/2024", "5/10/2025", false, 12},
    {"every 13 months carries into the year", frEveryNMonths, "01/15/2024", "2/15/2025", false, 13},
    {"every 25 months carries two years", frEveryNMonths, "01/15/2024", "2/15/2026", false, 25},
    {"every -1 months goes back a year", frEveryNMonths, "01/15/2024", "12/15/2023", false, -1},
    {"every 0 months rewrites the short form", frEveryNMonths, "01/15/2024", "1/15/2024", false, 0},
    {"every month from Jan 31 takes Feb 28", frEveryNMonths, "01/31/2023", "2/28/2023", false, 1},
    {"every -24 months before year 1", frEveryNMonths, "01/15/0002", "01/15/0002", true, -24},
    {"every INT_MAX months", frEveryNMonths, "01/15/2024", "01/15/2024", true, INT_MAX},

    {"every 2 years", frEveryNYears, "05/01/2024", "05/01/2026", false, 2},
    {"every year from Feb 29", frEveryNYears, "02/29/2096", "02/28/2097", false, 1},
    {"every 4 years to 2100, not a leap year", frEveryNYears, "02/29/2096", "02/28/2100", false, 4},
    {"every 8000 years has no next date", frEveryNYears, "05/01/2024", "05/01/2024", true, 8000},
    {"every -1 years", frEveryNYears, "05/01/2024", "05/01/2023", false, -1},
    {"every INT_MIN years", frEveryNYears, "05/01/2024", "05/01/2024", true, INT_MIN},

    {"Mon Wed Fri from Friday", frNTimesPerWeek, "03/08/2024", "03/11/2024", false, 1, {2, 4, 6}},
    {"Mon Wed Fri from Monday", frNTimesPerWeek, "03/11/2024", "03/13/2024", false, 1, {2, 4, 6}},
    {"Tue Thu from Thursday", frNTimesPerWeek, "03/07/2024", "03/12/2024", false, 1, {3, 5}},
    {"Thursday only from Thursday", frNTimesPerWeek, "03/07/2024", "03/14/2024", false, 1, {5}},
    {"Sunday is flag 1", frNTimesPerWeek, "03/16/2024", "03/17/2024", false, 1, {1}},
    {"no weekday chosen rewrites the base", frNTimesPerWeek, "3/7/2024", "03/07/2024"},
    {"weekday search past year 9999", frNTimesPerWeek, "12/31/9999", "12/31/9999", true, 1, {2}},

    {"days 15 and 30 from the 15th", frNTimesPerMonth, "03/15/2024", "03/30/2024", false, 1, {15, 30}},
    {"days 15 and 30 from the 30th", frNTimesPerMonth, "03/30/2024", "04/15/2024", false, 1, {15, 30}},
    {"day 30 is not taken in February", frNTimesPerMonth, "02/15/2023", "03/15/2023", false, 1, {15, 30}},
    {"LDOM in April", frNTimesPerMonth, "04/15/2024", "04/30/2024", false, 1, {31}},
    {"LDOM in February", frNTimesPerMonth, "02/10/2023", "02/28/2023", false, 1, {31}},
    {"LDOM in February 2100", frNTimesPerMonth, "02/10/2100", "02/28/2100", false, 1, {31}},
    {"LDOM from Jan 31 counts 31 days on", frNTimesPerMonth, "01/31/2023", "03/03/2023", false, 1, {31}},
    {"LDOM from Feb 28 counts 28 days on", frNTimesPerMonth, "02/28/2023", "03/28/2023", false, 1, {31}},
    {"day 1 from Jan 31", frNTimesPerMonth, "01/31/2024", "02/01/2024", false, 1, {1}},
    {"no month day chosen rewrites the base", frNTimesPerMonth, "3/15/2024", "03/15/2024"},

    {"end date equal stays live", frDaily, "12/30/2024", "12/31/2024", false, 1, {}, "12/31/2024"},
    {"end date one day past finishes", frDaily, "12/31/2024", "01/01/2025", true, 1, {}, "12/31/2024"},
    {"monthly past the end date finishes", frMonthly, "12/15/2024", "01/15/2025", true, 1, {}, "12/31/2024"},
    {"search that stays after the end date", frNTimesPerWeek, "03/07/2024", "03/07/2024", true, 1, {}, "03/06/2024"},

    {"task moves on from today", frDaily, "03/01/2024", "03/11/2024", false, 1, {}, "12/31/9999", rtTaskReminder},
    {"event reminder moves on from its date", frDaily, "03/01/2024", "03/02/2024", false, 1, {}, "12/31/9999",
     rtEventReminder},
    {"money reminder moves on from its date", frDaily, "03/01/2024", "03/02/2024", false, 1, {}, "12/31/9999",
     rtMoneyReminder},
    {"task monthly from today", frMonthly, "01/05/2024", "04/10/2024", false, 1, {}, "12/31/9999", rtTaskReminder},
    {"task with no weekday chosen takes today", frNTimesPerWeek, "01/05/2024", "03/10/2024", false, 1, {},
     "12/31/9999", rtTaskReminder},
    {"one time task keeps its date", frOneTime, "01/05/2024", "01/05/2024", true, 1, {}, "12/31/2029",
     rtTaskReminder, "03/10/2024"},

    {"frequency 14 applies no rule", 14, "2/05/2024", "2/05/2024"},
    {"frequency 255 past the end date finishes", 255, "02/05/2024", "02/05/2024", true, 1, {}, "01/31/2024"},
    {"unknown frequency for a task tests today", 99, "01/05/2024", "01/05/2024", true, 1, {}, "03/09/2024",
     rtTaskReminder, "03/10/2024"},
};

// Runs the table row by row through the global table: build a record, put it in slot 1, advance
// it, then compare the stored record and the globals NextDate and LastDate. The expectations do
// not stop the test, so one run shows the failures of all rows.
TEST_F(NextOccurrence, EveryRuleMovesToTheRightDay)
{
    for (const RuleCase& c : ruleCases) {
        // Adds the row's description to a failure message; without it a failure in the loop would
        // not tell which row it came from.
        SCOPED_TRACE(c.proves);
        RecordFields fields;
        fields.text = "Birthday";
        fields.notes = "Notes\r\nline two";
        fields.start = c.start;
        fields.end = c.end;
        fields.frequency = c.frequency;
        fields.type = c.type;
        fields.freqInt = c.freqInt;
        // A notice period that must not show in the result: NextDate is expected to be the
        // occurrence itself, not a day seven days earlier.
        fields.noticeDays = 7;
        TReminderRec rec = MakeRecord(fields);
        // Both kinds of chosen day share the days column, and the frequency decides which flags
        // they set: {1} is Sunday for the weekday rule but the first of the month otherwise.
        const bool weekRule = c.frequency == frNTimesPerWeek;
        for (int d : c.days) {
            if (weekRule)
                rec.WeekDays[d] = 1;
            else
                rec.MonthDays[d] = 1;
        }
        // Flags of the other rule must have no effect.
        if (weekRule)
            rec.MonthDays[1] = 1;
        else
            rec.WeekDays[1] = rec.WeekDays[4] = 1;
        // The table gets a copy, and rec keeps the state before the move for the comparison at the
        // end of the loop.
        put(rec);

        AdvanceReminder(1);

        const TReminderRec& after = Reminders[1];
        EXPECT_EQ(after.StartDate.str(), c.expected);
        // Tests for exactly 1, not just for a nonzero flag.
        EXPECT_EQ(after.Deleted, c.finished ? 1 : 0);
        // The two dates differ for a task whose date is not moved: the one time task from
        // 01/05/2024 keeps that text, while NextDate becomes today, 03/10/2024. Such rows name the
        // date in next.
        EXPECT_EQ(NextDate, ParseDateText(c.next ? c.next : c.expected));
        EXPECT_EQ(LastDate, ParseDateText(c.end));
        // A second check by general rules instead of a named result; an empty text means that
        // nothing was violated. The last argument says that the call did not throw.
        EXPECT_EQ(TestSupport::AdvanceViolation(rec, after, TestToday, false), "");
    }
}

// A date that cannot be read must raise EConvertError before anything is stored. A half-done move
// would leave the user's record changed although the call failed.
TEST_F(NextOccurrence, UnreadableDateLeavesTheReminderUntouched)
{
    struct BadDate {
        const char* proves;
        std::uint8_t type;
        const char* start;
        const char* end;
        // The text the message must quote. It shows which of the two dates was rejected: an empty
        // start and a bad end date otherwise raise the same kind of error.
        const char* shownText;
    };
    const BadDate cases[] = {
        {"empty start date", rtEventReminder, "", "12/31/2029", ""},
        {"start date month 13", rtEventNotice, "13/01/2024", "12/31/2029", "13/01/2024"},
        {"Feb 29 in a common year", rtMoneyReminder, "02/29/2023", "12/31/2029", "02/29/2023"},
        {"empty end date", rtEventReminder, "01/05/2024", "", ""},
        {"task with a bad end date", rtTaskReminder, "01/05/2024", "12-31-2029", "12-31-2029"},
    };
    for (const BadDate& c : cases) {
        SCOPED_TRACE(c.proves);
        RecordFields fields;
        fields.type = c.type;
        fields.start = c.start;
        fields.end = c.end;
        fields.frequency = frDaily;
        const TReminderRec rec = MakeRecord(fields);
        put(rec);
        // Caught by hand because the message is checked as well as the type. An exception of
        // another type leaves the test body, and the framework reports it as a failure.
        try {
            AdvanceReminder(1);
            // Does not end the test, so the record is still compared below even when no error
            // came.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.shownText) + "' is not a valid date");
        }
        // Compares the whole record byte by byte, so a change in a field this test does not name
        // is found too.
        EXPECT_EQ(std::memcmp(&Reminders[1], &rec, sizeof rec), 0);
    }
}

// The empty start date would raise an error for an event reminder, as the test above shows. A task
// counts from today instead, so Sunday 03/10/2024 plus one week gives 03/17/2024 and the empty
// text is overwritten.
TEST_F(NextOccurrence, TaskDoesNotReadItsStartDate)
{
    RecordFields fields;
    fields.type = rtTaskReminder;
    fields.start = "";
    fields.frequency = frWeekly;
    put(MakeRecord(fields));
    AdvanceReminder(1);
    EXPECT_EQ(Reminders[1].StartDate.str(), "03/17/2024");
}

// The record to move sits between two identical neighbours, so a slot index that is off by one in
// either direction changes a record that must stay as it was.
TEST_F(NextOccurrence, WorksOnTheGivenSlotOnly)
{
    RecordFields fields;
    fields.frequency = frDaily;
    fields.start = "01/01/2024";
    const TReminderRec first = MakeRecord(fields);
    fields.start = "06/01/2024";
    // Fills slots 1 to 3; fields was changed after first was built, so slot 2 alone starts on
    // 06/01/2024.
    TestSupport::FillTable({first, MakeRecord(fields), first});
    AdvanceReminder(2);
    EXPECT_EQ(Reminders[2].StartDate.str(), "06/02/2024");
    EXPECT_EQ(std::memcmp(&Reminders[1], &first, sizeof first), 0);
    EXPECT_EQ(std::memcmp(&Reminders[3], &first, sizeof first), 0);
}

// Random records of every shape, including damaged ones, through the rules.
TEST_F(NextOccurrence, RandomRecordsKeepTheInvariants)
{
    // A fixed seed makes a failing record come back on the next run with the same standard
    // library, so the record number in the failure message can be used to find it again.
    std::mt19937 rng(20250115);
    // Both bounds are included, so pick(1, 12) can give December.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](int percent) { return pick(1, 100) <= percent; };

    // Gives real calendar days, weighted towards places where rules go wrong: the first and last
    // 401 days of the calendar, month ends, and the years 1990 to 2110, which include 2100, a
    // century year without a Feb 29.
    auto randomDate = [&]() -> Date {
        if (chance(10))   // near the ends of the calendar
            return chance(50) ? MakeDate(1, 1, 1) + std::chrono::days(pick(0, 400))
                              : MakeDate(9999, 12, 31) - std::chrono::days(pick(0, 400));
        const int year = chance(80) ? pick(1990, 2110) : pick(1, 9999);
        const unsigned month = unsigned(pick(1, 12));
        // The month's true length in that year. Taking up to 3 days off it leaves at least the
        // 25th, so the day below exists in the month.
        const unsigned last = unsigned(std::chrono::year_month_day_last(
            std::chrono::year(year), std::chrono::month_day_last(std::chrono::month(month))).day());
        // Month ends are where the rules differ, so land on them often.
        const unsigned day = chance(40) ? last - unsigned(pick(0, 3)) : unsigned(pick(1, int(last)));
        return MakeDate(year, month, day);
    };
    auto randomText = [&](Date d) -> std::string {
        std::string text = FormatDateText(d);
        // Turns 02/05/2024 into 2/05/2024; a month of 10 or more has no zero to lose.
        if (chance(15) && text[0] == '0')
            text.erase(0, 1);   // as the three short-month rules store it
        // A few dates that cannot be read, empty or a February 30, so that the error path is taken
        // on random records as well.
        if (chance(3))
            text = chance(50) ? "" : "02/30/2024";
        return text;
    };
    // Covers the edges of the 32-bit range, where adding to the interval or multiplying it by 7
    // would overflow, then any 32-bit value, then up to 119988 months either way, the length of
    // the calendar. The default branch serves two of the six draws with small intervals that
    // usually give a next date.
    auto randomInterval = [&]() -> std::int32_t {
        switch (pick(0, 5)) {
        case 0: return INT_MAX - pick(0, 2);
        case 1: return INT_MIN + pick(0, 2);
        case 2: return std::int32_t(rng());
        case 3: return pick(-9999 * 12, 9999 * 12);
        default: return pick(-30, 40);
        }
    };

    for (int i = 0; i < 40000; ++i) {
        const Date today = randomDate();
        // Replaces the day set by SetUp, so tasks are moved from days all over the calendar.
        SetTodayForTesting(today);
        TReminderRec rec{};
        // Fills the whole record with random bytes first, so fields not set below hold whatever a
        // damaged file might hold. The assignments after it must stay after it, or the noise would
        // overwrite them.
        std::generate_n(reinterpret_cast<unsigned char*>(&rec), sizeof rec, [&] { return (unsigned char)rng(); });
        rec.Deleted = chance(95) ? 0 : std::uint8_t(pick(1, 255));
        rec.ReminderType = chance(95) ? std::uint8_t(pick(0, 3)) : std::uint8_t(pick(4, 255));
        // Frequencies 0 to 13 carry rules, and the larger ones are the unknown values that must
        // apply none.
        rec.Frequency = chance(95) ? std::uint8_t(pick(0, 13)) : std::uint8_t(pick(14, 255));
        rec.FreqInt = randomInterval();
        rec.StartDate = randomText(randomDate());
        rec.EndDate = chance(60) ? randomText(MakeDate(9999, 12, 31)) : randomText(randomDate());
        // A chosen day may be any nonzero value up to 255, so code that tests a flag for exactly 1
        // would be noticed.
        for (int d = 1; d <= 7; ++d)
            rec.WeekDays[d] = chance(25) ? std::uint8_t(pick(1, 255)) : 0;
        for (int d = 1; d <= 31; ++d)
            rec.MonthDays[d] = chance(10) ? std::uint8_t(pick(1, 255)) : 0;
        put(rec);

        bool threw = false;
        // An error is allowed here, since some dates are unreadable on purpose. Whether it was
        // right for this record is left to AdvanceViolation, which is told that it happened.
        try {
            AdvanceReminder(1);
        } catch (const EConvertError&) {
            threw = true;
        }
        const std::string violation = TestSupport::AdvanceViolation(rec, Reminders[1], today, threw);
        // Ends the test at the first bad record and prints what is needed to write it as a table
        // row. The casts to int matter: a std::uint8_t would be printed as a character.
        if (!violation.empty()) {
            FAIL() << violation << " (record " << i << ": type " << int(rec.ReminderType) << ", frequency "
                   << int(rec.Frequency) << ", interval " << rec.FreqInt << ", start '" << rec.StartDate.str()
                   << "', end '" << rec.EndDate.str() << "', today " << FormatDateText(today) << ", now '"
                   << Reminders[1].StartDate.str() << "')";
        }
    }
}

// The check run's catch-up jumps over the occurrences in between; it must end exactly where
// calling AdvanceReminder once per occurrence ends, from one year to ten thousand years behind.
TEST_F(NextOccurrence, CatchUpEndsWhereTheOneByOneWalkEnds)
{
    // One rule with its settings, walked from several distances. The start date is given without
    // its year, which the loop below adds, so one row serves for near and far starts.
    struct Case {
        const char* proves;
        std::uint8_t frequency;
        const char* monthDay;            // of the start date, whose year is set by the distance
        std::int32_t freqInt = 1;
        std::vector<int> days = {};      // chosen weekdays (1 = Sunday) or days of the month (31 = LDOM)
        std::int32_t noticeDays = 0;
        int endAfterYears = 0;           // end date that many years after the start; 0: 12/31/9999
        int walkLimitYears = 10000;      // farthest distance worth walking one by one in a test
    };
    const Case cases[] = {
        {"daily", frDaily, "03/01/", 1, {}, 0, 0, 10},
        {"weekly", frWeekly, "01/09/", 1, {}, 0, 0, 100},
        {"every two weeks", frBiWeekly, "05/17/", 1, {}, 0, 0, 100},
        {"every 3 days", frEveryNDays, "02/28/", 3, {}, 0, 0, 30},
        {"every 10 weeks", frEveryNWeeks, "07/04/", 10, {}, 0, 0, 1000},
        {"every 0 days does not move", frEveryNDays, "02/28/", 0},
        {"every -2 days goes back once", frEveryNDays, "02/28/", -2},
        {"every -1 weeks", frEveryNWeeks, "02/28/", -1},
        {"monthly from the 15th", frMonthly, "01/15/", 1, {}, 0, 0, 100},
        {"monthly from Jan 31 is cut back and stays", frMonthly, "01/31/", 1, {}, 0, 0, 100},
        {"monthly from Mar 31 is cut back to the 30th", frMonthly, "03/31/", 1, {}, 0, 0, 100},
        {"monthly from the 29th until a common February", frMonthly, "01/29/", 1, {}, 0, 0, 930},
        {"last day of month, short month text", frLastDayOfMonth, "02/28/", 1, {}, 0, 0, 100},
        {"semi-annual from Aug 31", frSemiAnnually, "08/31/", 1, {}, 0, 0, 1000},
        {"semi-annual from Mar 31 meets only 30 days", frSemiAnnually, "03/31/", 1, {}, 0, 0, 1000},
        {"annual", frAnnually, "07/04/"},
        {"annual from Feb 29", frAnnually, "02/29/"},
        {"every 5 months from the 31st", frEveryNMonths, "01/31/", 5, {}, 0, 0, 1000},
        {"every 13 months", frEveryNMonths, "10/30/", 13, {}, 0, 0, 1000},
        {"every 0 months", frEveryNMonths, "10/30/", 0},
        {"every -3 months", frEveryNMonths, "10/30/", -3},
        {"every 2 years", frEveryNYears, "12/31/", 2},
        {"every 4 years from Feb 29 meets the century years", frEveryNYears, "02/29/", 4},
        {"every 400 years from Feb 29", frEveryNYears, "02/29/", 400},
        {"every 48 months from Feb 29", frEveryNMonths, "02/29/", 48},
        {"every -1 years", frEveryNYears, "06/30/", -1},
        {"Mon Wed Fri", frNTimesPerWeek, "03/08/", 1, {2, 4, 6}, 0, 0, 10},
        {"Sundays only", frNTimesPerWeek, "03/08/", 1, {1}, 0, 0, 100},
        {"no weekday chosen", frNTimesPerWeek, "03/08/"},
        {"days 15 and 30", frNTimesPerMonth, "02/15/", 1, {15, 30}, 0, 0, 100},
        {"last day of the month only", frNTimesPerMonth, "01/31/", 1, {31}, 0, 0, 100},
        {"day 30 only", frNTimesPerMonth, "01/30/", 1, {30}, 0, 0, 100},
        {"days 29 and 30 from February", frNTimesPerMonth, "02/10/", 1, {29, 30}, 0, 0, 100},
        {"days 29 and 30 from February, with notice", frNTimesPerMonth, "02/10/", 1, {29, 30}, 5, 0, 100},
        {"day 1 and the last day", frNTimesPerMonth, "04/30/", 1, {1, 31}, 0, 0, 100},
        {"every day of the month", frNTimesPerMonth, "06/06/", 1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
          29, 30},
         0, 0, 1},
        {"no day of the month chosen", frNTimesPerMonth, "06/06/"},
        {"notice days open the window earlier", frWeekly, "01/09/", 1, {}, 30, 0, 100},
        {"negative notice: the first move is not forward", frWeekly, "01/09/", 1, {}, -10, 0, 100},
        {"negative notice shorter than a step", frMonthly, "01/31/", 1, {}, -10, 0, 100},
        {"end date reached during the walk", frWeekly, "01/09/", 1, {}, 0, 5},
        {"end date reached by a month rule", frMonthly, "01/31/", 1, {}, 0, 7},
        {"one time", frOneTime, "01/09/"},
        {"unknown rule", 20, "01/09/", 1, {}, 3},
    };
    // Today, and how many years before it each walk starts (some in leap years before a century).
    const Date nearNow = MakeDate(2026, 12, 21);
    // One day before the calendar ends, so a catch-up here can run out of dates and must agree
    // with the walk on that as well.
    const Date lastYears = MakeDate(9999, 12, 30);
    // The distances pick telling start years: 2025 years back is year 1, 9995 back from 9999 is
    // year 4, and 930 back is 1096, a leap year. From Feb 29 of 1096 the four-year rule meets
    // 1100, which has no Feb 29, and is cut back to the 28th.
    const std::pair<Date, int> distances[] = {
        {nearNow, 0}, {nearNow, 1}, {nearNow, 10}, {nearNow, 30}, {nearNow, 100}, {nearNow, 930}, {nearNow, 1000},
        {nearNow, 2025}, {lastYears, 1}, {lastYears, 9995},
    };
    for (const Case& c : cases) {
        for (const auto& [today, years] : distances) {
            // Keeps the walk affordable: a daily rule makes about 365 moves a year, so its row
            // stops at 10 years, while an annual rule can go the full distance.
            if (years > c.walkLimitYears)
                continue;
            const int startYear = int(std::chrono::year_month_day(today).year()) - years;
            std::string start = c.monthDay + std::to_string(startYear);
            // Pads the year to four digits: for year 4, 03/01/4 becomes 03/01/0004. A year of four
            // digits gets no zeros.
            start.insert(start.size() - std::to_string(startYear).size(), 4 - std::to_string(startYear).size(), '0');
            // Characters 3 and 4 are the day, so 02/29/2026 becomes 02/28/2026 and the row still
            // runs from that distance.
            if (!TryParseDateText(start))   // February 29 in a common year
                start.replace(3, 2, "28");
            SCOPED_TRACE(std::string(c.proves) + ", from " + start + " to " + FormatDateText(today));
            RecordFields fields;
            fields.start = start;
            // Counts years of 365 days, so the end falls a little before the anniversary when leap
            // days lie between: 5 years are 1825 days.
            fields.end = c.endAfterYears == 0
                             ? "12/31/9999"
                             : FormatDateText(ParseDateText(start) + std::chrono::days(365 * c.endAfterYears));
            fields.frequency = c.frequency;
            // A type that moves on from its stored date. A task would count from today and leave
            // no long walk to compare.
            fields.type = rtEventNotice;
            fields.freqInt = c.freqInt;
            fields.noticeDays = c.noticeDays;
            TReminderRec rec = MakeRecord(fields);
            for (int d : c.days) {
                if (c.frequency == frNTimesPerWeek)
                    rec.WeekDays[d] = 1;
                else
                    rec.MonthDays[d] = 1;
            }
            // An empty text means that the jump and the walk ended alike. A mismatch does not stop
            // the loop, so the other distances are still tried.
            EXPECT_EQ(TestSupport::CatchUpMismatch(rec, today), "");
        }
    }
}

// Where a catch-up from a thousand years back ends, named outright, so that the comparison
// above cannot pass on a walk that went wrong the same way twice.
TEST_F(NextOccurrence, CatchUpFromAThousandYearsBack)
{
    struct Case {
        const char* proves;
        std::uint8_t frequency;
        const char* start;
        // Compared as text, like in the rule table. The four-year row shows why the path matters:
        // 1028 plus 18 moves is 1100, where Feb 29 becomes Feb 28, and the later leap years do not
        // bring the 29th back, so the first date from today on is 02/28/2028.
        const char* expected;
        std::int32_t freqInt = 1;
        // The finished row stops long before today: 52 weeks from 01/09/1026 is 01/08/1027, still
        // within the end date 01/10/1027, and the next week, 01/15/1027, is past it. That date is
        // stored and Deleted is set.
        bool finished = false;
        const char* end = "12/31/9999";
    };
    // Today is Monday 12/21/2026.
    const Case cases[] = {
        {"weekly from a Monday lands on today", frWeekly, "01/09/1026", "12/21/2026"},
        {"monthly from Jan 31 keeps the 28th it was cut back to", frMonthly, "01/31/1026", "12/28/2026"},
        {"last day of month writes a short month", frLastDayOfMonth, "02/28/1026", "12/31/2026"},
        {"semi-annual from Aug 31 keeps the 28th", frSemiAnnually, "08/31/1026", "2/28/2027"},
        {"annual from Feb 29 keeps the 28th", frAnnually, "02/29/1028", "02/28/2027"},
        {"every 4 years from Feb 29 is cut back in 1100", frEveryNYears, "02/29/1028", "02/28/2028", 4},
        {"every 400 years from Feb 29 of 1600 stays the 29th", frEveryNYears, "02/29/1600", "02/29/2400", 400},
        {"weekly finished past its end date", frWeekly, "01/09/1026", "01/15/1027", 1, true, "01/10/1027"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proves);
        RecordFields fields;
        fields.start = c.start;
        fields.end = c.end;
        fields.frequency = c.frequency;
        fields.type = rtEventNotice;
        fields.freqInt = c.freqInt;
        TReminderRec r = MakeRecord(fields);
        const Date start = ParseDateText(c.start);
        // Works on the record itself, not on the table, and takes today as an argument, so the day
        // set by SetUp is not the one meant here. The record is changed in place and the dates
        // reached are returned.
        const CaughtUp caught = CatchUpRecord(r, start, start, ParseDateText(c.end), MakeDate(2026, 12, 21));
        EXPECT_EQ(r.StartDate.str(), c.expected);
        EXPECT_EQ(r.Deleted, c.finished ? 1 : 0);
        EXPECT_EQ(caught.due, ParseDateText(c.expected));
        // The walk begins with the same day in both date arguments, and the two dates must still
        // agree at the end.
        EXPECT_EQ(caught.next, caught.due);
    }
}

// Random rules, intervals, chosen days and notice days, from up to ten thousand years back.
TEST_F(NextOccurrence, CatchUpOfRandomRulesEndsWhereTheWalkEnds)
{
    std::mt19937 rng(20261221);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Distances and intervals spread evenly over their orders of magnitude.
    auto spread = [&](double most) { return int(std::exp(std::uniform_real_distribution<double>(0, std::log(most))(rng))); };
    const Date first = MakeDate(1, 1, 1), last = MakeDate(9999, 12, 31);
    for (int i = 0; i < 3000; ++i) {
        // Any day of the calendar from 01/01/0001 to 12/31/9999 can be today.
        const Date today = first + std::chrono::days(pick(0, int((last - first).count())));
        RecordFields fields;
        fields.type = rtEventNotice;
        // Includes 14, which applies no rule, so a catch-up that cannot move forward is compared
        // too.
        fields.frequency = std::uint8_t(pick(0, 14));
        // One interval in ten is zero or negative, where the rule stands still or goes back; the
        // others run from 1 to about 5000, with small ones as likely as large ones by magnitude.
        fields.freqInt = pick(0, 9) == 0 ? pick(-50, 0) : spread(5000);
        fields.noticeDays = pick(0, 2) == 0 ? pick(-40, 400) : 0;
        TReminderRec rec = MakeRecord(fields);
        for (int d = 1; d <= 7; ++d)
            rec.WeekDays[d] = pick(0, 2) == 0;
        // Here a percentage for the day flags, not the helper of that name in the test above.
        const int chance = pick(0, 3) == 0 ? 80 : 8;   // some rules choose nearly every day
        for (int d = 1; d <= 31; ++d)
            rec.MonthDays[d] = pick(0, 99) < chance;
        // Up to ten thousand years back, but no more than 300 moves of the rule, so that the
        // walk stays quick.
        const std::int64_t back = std::min<std::int64_t>(spread(3652425), 300 * TestSupport::ShortestStep(rec));
        // Near the start of the calendar the distance could reach before year 1, so the start is
        // held at the first day.
        const Date start = std::max(first, today - std::chrono::days(back));
        rec.StartDate = FormatDateText(start);
        const auto end = start + std::chrono::days(pick(0, 3652425));
        // One record in four gets an end date of its own, provided it lies within year 9999; the
        // test against last comes before the formatting, so a later day is not turned into text.
        rec.EndDate = pick(0, 3) == 0 && end <= last ? FormatDateText(end) : "12/31/9999";

        // Stops at the first mismatch, unlike the table tests, and prints the settings that led to
        // it.
        ASSERT_EQ(TestSupport::CatchUpMismatch(rec, today), "")
            << "frequency " << int(rec.Frequency) << ", interval " << rec.FreqInt << ", notice " << rec.NoticeDays
            << ", start " << rec.StartDate.str() << ", end " << rec.EndDate.str() << ", today "
            << FormatDateText(today);
    }
}

} // namespace
