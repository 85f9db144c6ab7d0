// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Errors.h"
#include "Common/CalendarMapping.h"
#include "Common/ImportIntoTable.h"
#include "Common/ReminderIdentity.h"
#include "Common/TableExport.h"
#include "Common/ReminderTable.h"
#include "Quorvdat/CommandLine.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <sys/stat.h>

using namespace Common;
using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// Passed to ExportCalendar and ExportTable, so that two exports of the same table can be compared
// as whole texts and DTSTAMP has a value that can be written down. It counts seconds in UTC, so
// the expected DTSTAMP:20250101T000000Z holds whatever zone SetUp chooses.
const std::time_t Stamp = 1735689600;   // 2025-01-01 00:00 UTC

// Works on its own copy of the record and switches flags on; flags that are already set stay set.
// Days count from 1: weekday 1 is Sunday, so {2, 4, 6} means Monday, Wednesday and Friday, and
// month day 31 stands for the last day of the month.
TReminderRec withDays(TReminderRec r, std::initializer_list<int> weekDays, std::initializer_list<int> monthDays)
{
    for (const int d : weekDays)
        r.WeekDays.set(d, true);
    for (const int d : monthDays)
        r.MonthDays.set(d, true);
    return r;
}

// Every rule, every type, the short month form, notice days, notes of two lines.
std::vector<TReminderRec> everyRule()
{
    // Order and number matter: the round trip compares by position and the command-line test
    // expects 14 in its messages, so a record added here changes those expectations too. Texts
    // with hex escapes are split into adjacent literals where a hex digit follows: \x80 directly
    // before 20 would be read as one escape too large for a char. The bytes in the dentist's notes
    // have to survive the way into UTF-8 and back.
    return {
        MakeRecord({.text = "Dentist", .start = "03/04/2025", .frequency = frOneTime,
                    .notes = "Bring the card \x81\x8D\x8F\x90\x9D\xFF"}),
        MakeRecord({.text = "Pills", .start = "01/15/2025", .frequency = frDaily, .type = rtTaskReminder}),
        MakeRecord({.text = "Bins", .start = "01/16/2025", .end = "06/30/2025", .frequency = frWeekly,
                    .type = rtTaskReminder, .noticeDays = 1}),
        MakeRecord({.text = "Pay \x80" "20 \x96 \x93" "cleaner\x94", .start = "01/17/2025", .frequency = frBiWeekly, .type = rtMoneyReminder}),
        MakeRecord({.text = "Rent", .start = "01/31/2025", .frequency = frMonthly, .type = rtMoneyReminder,
                    .noticeDays = 3, .notes = "Account 1234\r\nBank of Somewhere"}),
        MakeRecord({.text = "Meter reading", .start = "2/28/2025", .frequency = frLastDayOfMonth}),
        MakeRecord({.text = "Boiler service", .start = "3/15/2025", .frequency = frSemiAnnually}),
        MakeRecord({.text = "Anna's birthday", .start = "03/15/2025", .frequency = frAnnually,
                    .type = rtEventNotice, .noticeDays = 7}),
        MakeRecord({.text = "Water plants", .start = "01/15/2025", .frequency = frEveryNDays, .freqInt = 3}),
        MakeRecord({.text = "Haircut", .start = "01/15/2025", .frequency = frEveryNWeeks, .freqInt = 5}),
        MakeRecord({.text = "Car insurance", .start = "4/30/2025", .end = "12/31/2035", .frequency = frEveryNMonths,
                    .type = rtMoneyReminder, .freqInt = 4}),
        MakeRecord({.text = "Passport", .start = "02/29/2028", .frequency = frEveryNYears, .freqInt = 10,
                    .version = 2}),
        withDays(MakeRecord({.text = "Gym", .start = "01/13/2025", .frequency = frNTimesPerWeek}), {2, 4, 6}, {}),
        withDays(MakeRecord({.text = "Invoices", .start = "01/15/2025", .frequency = frNTimesPerMonth}), {},
                 {1, 15, 31}),
    };
}

// The fields that mean something: everything but the alignment bytes and the string tails.
void expectSameReminder(const TReminderRec& a, const TReminderRec& b)
{
    // Callers run this in loops over many records, so a failure has to name the reminder it
    // belongs to. The identity is not compared here; tests that care about it compare IdentityOf
    // on their own.
    SCOPED_TRACE(a.ReminderText.str());
    EXPECT_EQ(a.Deleted, b.Deleted);
    EXPECT_EQ(a.RecVersion, b.RecVersion);
    EXPECT_EQ(a.ReminderText.view(), b.ReminderText.view());
    EXPECT_EQ(a.ReminderType, b.ReminderType);
    EXPECT_EQ(a.StartDate.view(), b.StartDate.view());
    EXPECT_EQ(a.EndDate.view(), b.EndDate.view());
    EXPECT_EQ(a.Frequency, b.Frequency);
    EXPECT_EQ(a.FreqInt, b.FreqInt);
    EXPECT_EQ(a.NoticeDays, b.NoticeDays);
    // The flags are compared byte for byte, so a day stored as some other non-zero value than the
    // one expected counts as a difference, even though both would read as set.
    EXPECT_EQ(0, std::memcmp(a.WeekDays.bytes, b.WeekDays.bytes, sizeof a.WeekDays.bytes));
    EXPECT_EQ(0, std::memcmp(a.MonthDays.bytes, b.MonthDays.bytes, sizeof a.MonthDays.bytes));
    EXPECT_EQ(a.Notes.view(), b.Notes.view());
}

// The property lines of the event whose SUMMARY is the given text.
std::vector<std::string> eventLines(const std::string& calendar, const std::string& summary)
{
    // Undoes the folding and collects one event at a time, so callers compare whole logical lines.
    // The result runs from BEGIN:VEVENT to END:VEVENT and includes the lines of a nested alarm.
    // With two events of the same summary the first one is returned.
    std::vector<std::string> lines, event;
    std::istringstream in(calendar);
    for (std::string line; std::getline(in, line);) {
        // getline splits at the LF and leaves the CR of the CRLF on the line; with it there, none
        // of the exact comparisons below would match.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A leading blank marks a continuation. Just that one blank is dropped, so "SUMMARY:Re"
        // followed by " nt" gives "SUMMARY:Rent", while a second blank would belong to the text.
        // The check for an empty event keeps back() from being called when nothing precedes the
        // line.
        if (!line.empty() && line[0] == ' ' && !event.empty()) {
            event.back() += line.substr(1);
            continue;
        }
        // Drops the calendar's header or the previous event, which did not match, before the new
        // event's lines are gathered.
        if (line == "BEGIN:VEVENT")
            event.clear();
        event.push_back(line);
        // The summary can only be judged once the event is complete. It must match the whole line,
        // so looking for "Rent" does not find "Rent flat".
        if (line == "END:VEVENT" && std::find(event.begin(), event.end(), "SUMMARY:" + summary) != event.end())
            return event;
    }
    // An empty result means that no event has this summary. Tests that go on to index or search
    // the lines assert on it first and print the calendar.
    return {};
}

std::vector<std::string> linesStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    // rfind with position 0 can match nowhere but at the start, which makes it a prefix test that
    // does not scan the rest of the line.
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

std::vector<std::string> uidsOf(const std::string& calendar)
{
    // Gives the UIDs in file order without unfolding, so it relies on each UID line fitting on one
    // physical line. The LF in the search text ties the match to the start of a line. The value
    // begins 5 characters after the LF and ends before the CR: for "\nUID:ab\r" at 0 the CR is at
    // 7, and 7 - 0 - 5 leaves 2 characters.
    std::vector<std::string> uids;
    for (std::size_t at = calendar.find("\nUID:"); at != std::string::npos; at = calendar.find("\nUID:", at + 1))
        uids.push_back(calendar.substr(at + 5, calendar.find('\r', at) - at - 5));
    return uids;
}

// The components have to end with their own CRLF, since END:VCALENDAR is appended directly behind
// them. An empty string gives a well-formed calendar without events, which one of the command-line
// tests uses.
std::string calendarOf(const std::string& components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + components + "END:VCALENDAR\r\n";
}

// Base of all the tests here. TZ belongs to the whole process, so it is set before each test and
// put back after it; expectations that depend on the zone must be worked out while a test is
// running, not when the cases are listed.
class ICalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Local dates of date-times are checked in UTC, or in the zone the run names: the suite
        // runs again in zones far from UTC on either side.
        const char* tz = std::getenv("TZ");
        // The value is copied at once because the pointer from getenv need not stay valid after
        // setenv. An unset TZ is kept apart from an empty one, since the C library treats the two
        // differently. An empty QUORVEL_TEST_TZ, by contrast, counts as not given and leaves UTC.
        savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        const char* zone = std::getenv("QUORVEL_TEST_TZ");
        ::setenv("TZ", zone && *zone ? zone : "UTC", 1);
        ::tzset();
    }
    void TearDown() override
    {
        // A variable that was not there before is removed rather than set to an empty text. The
        // tzset call that follows is needed in both branches, because the C library keeps the zone
        // it read last.
        if (savedTz_)
            ::setenv("TZ", savedTz_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // Replaces the contents of the program's table and exports the slots in use, so each call
    // discards what an earlier call had put there. It is static, as importOne is, so that a lambda
    // without captures can call it.
    static CalendarExport exportOf(const std::vector<TReminderRec>& records)
    {
        FillTable(records);
        return ExportCalendar(UsedSlots(), Stamp);
    }

    // The one reminder an event imports as.
    static TReminderRec importOne(const std::string& event)
    {
        // Uses EXPECT because the fatal ASSERT forms need a function returning void. When nothing
        // was imported a blank record is returned instead of calling front() on an empty vector,
        // so the caller's own checks fail in an orderly way. The text may hold a time zone ahead
        // of the event, as long as it yields one reminder.
        const CalendarImport result = ParseCalendar(calendarOf(event), "test.ics");
        EXPECT_EQ(result.reminders.size(), 1u);
        return result.reminders.empty() ? TReminderRec{} : result.reminders.front();
    }

    // Declared first, so it is constructed before the program data and destroyed after it.
    ScratchDirectory dir_;
    FreshProgramData programData_;
    // Holds no value when TZ was not set at all before the test.
    std::optional<std::string> savedTz_;
};

TEST_F(ICalendarTest, RoundTripKeepsEveryMeaningfulField)
{
    // Goes through the export text and back, with no data file in between. Since the comparison is
    // by index, it also shows that the import keeps the order of the table.
    const std::vector<TReminderRec> records = everyRule();
    const CalendarExport exported = exportOf(records);
    EXPECT_EQ(exported.exported, int(records.size()));
    EXPECT_TRUE(exported.skipped.empty());

    const CalendarImport imported = ParseCalendar(exported.text, "export.ics");
    ASSERT_EQ(imported.reminders.size(), records.size());
    // oneTime counts events that were turned into one-time reminders because no rule fits them.
    // The dentist's record is one-time from the start and must not be counted, hence 0.
    EXPECT_EQ(imported.oneTime, 0);
    EXPECT_EQ(imported.skipped, 0);
    EXPECT_TRUE(imported.lines.empty());
    for (std::size_t i = 0; i < records.size(); ++i)
        expectSameReminder(imported.reminders[i], records[i]);
}

TEST_F(ICalendarTest, EventCarriesTheReminderAsCalendarsShowIt)
{
    const CalendarExport exported = exportOf(everyRule());
    const auto rent = eventLines(exported.text, "Rent");
    ASSERT_FALSE(rent.empty()) << exported.text;
    // Values traced from the rent record: 3 notice days become an alarm with TRIGGER:-P3D, the
    // CRLF in the notes becomes the two characters backslash and n, and the start is a plain date,
    // without time or zone. The order of the lines within the event is left open.
    for (const char* line : {"DTSTART;VALUE=DATE:20250131", "CATEGORIES:Money Reminder", "TRANSP:TRANSPARENT",
                             "DESCRIPTION:Account 1234\\nBank of Somewhere", "BEGIN:VALARM", "ACTION:DISPLAY",
                             "TRIGGER:-P3D", "DTSTAMP:20250101T000000Z"})
        EXPECT_NE(std::find(rent.begin(), rent.end(), line), rent.end()) << line;
    // The data file's code page becomes UTF-8.
    EXPECT_FALSE(eventLines(exported.text, "Pay \xE2\x82\xAC" "20 \xE2\x80\x93 \xE2\x80\x9C" "cleaner\xE2\x80\x9D").empty());
    // Without notice days there is no alarm.
    const auto plants = eventLines(exported.text, "Water plants");
    // The alarm would come with a nested component of its own, so looking for its BEGIN line is
    // enough to tell whether there is one.
    EXPECT_EQ(std::find(plants.begin(), plants.end(), "BEGIN:VALARM"), plants.end());
}

// A test name from what the case proves.
std::string caseName(const char* proves)
{
    // GoogleTest accepts just letters, digits and underscores in a parameter's name, and the names
    // must be unique within the suite. "every -2 weeks goes back: one date" becomes
    // "every__2_weeks_goes_back__one_date", so two descriptions that differ in punctuation alone
    // would collide. The cast is needed because isalnum is undefined for negative char values.
    std::string name;
    for (const char* p = proves; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// One reminder and the recurrence its event must carry: a rule, a list of dates, or neither. A
// null rrule with listed at 0 means that the event stands for its start date alone.
struct RecurrenceCase {
    const char* proves;
    // The test looks up the exported event by this record's text, so the text must not be empty or
    // need escaping; all the cases use "a".
    TReminderRec record;
    const char* rrule;      // the RRULE line, or nullptr when there is none
    int listed = 0;         // dates listed in RDATE lines otherwise, the first among them
};

// Found by GoogleTest through argument-dependent lookup. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const RecurrenceCase& c, std::ostream* os) { *os << c.proves; }

// The fixture already derives from Test, so only the parameter interface is added to it; deriving
// from TestWithParam as well would bring in a second Test base.
class ExportRecurrence : public ICalendarTest, public ::testing::WithParamInterface<RecurrenceCase> {};

// A calendar's rule and a reminder's rule can differ on the same start. The export may write an
// RRULE just where both give the same dates; otherwise the dates are listed, and the number of
// them shows where the list ends.
TEST_P(ExportRecurrence, RuleOnlyWhereItGivesExactlyTheReminderDates)
{
    const RecurrenceCase& c = GetParam();
    const CalendarExport exported = exportOf({c.record});
    const auto event = eventLines(exported.text, c.record.ReminderText.str());
    ASSERT_FALSE(event.empty()) << exported.text;
    const auto rrules = linesStarting(event, "RRULE");
    // Exactly one rule is asked for before it is indexed, and the whole line is compared, so an
    // extra or reordered part such as an INTERVAL=1 fails the case.
    if (c.rrule) {
        ASSERT_EQ(rrules.size(), 1u) << exported.text;
        EXPECT_EQ(rrules[0], c.rrule);
    } else {
        // The message after the macro is evaluated on failure alone, that is, when there is a
        // first element to print.
        EXPECT_TRUE(rrules.empty()) << rrules[0];
    }
    // Few lines of many values, folded as the format asks.
    const auto rdates = linesStarting(event, "RDATE;VALUE=DATE:");
    // Rounds up to whole lines of at most 100 dates: 0 dates need 0 lines, 6 need 1, and 500 need
    // 5.
    EXPECT_EQ(rdates.size(), std::size_t((c.listed + 99) / 100));
    std::vector<std::string> values;
    // Starts behind the colon and steps from comma to comma, taking 8 characters for each date in
    // the form YYYYMMDD.
    for (const std::string& line : rdates)
        for (std::size_t at = line.find(':') + 1; at <= line.size(); at = line.find(',', at) + 1) {
            values.push_back(line.substr(at, 8));
            // Ends the walk at the last value. Without the break, find would give npos, adding 1
            // would wrap to 0, and the loop would begin the line again and never finish.
            if (line.find(',', at) == std::string::npos)
                break;
        }
    EXPECT_EQ(int(values.size()), c.listed);
    if (!values.empty()) {
        // The start has to be repeated as the first listed date, so that a program that reads
        // nothing but the RDATE lines still gets the whole set.
        EXPECT_EQ("DTSTART;VALUE=DATE:" + values[0], linesStarting(event, "DTSTART")[0]);
    }
    // Checks the folding on the raw text, since eventLines has already joined the lines it
    // returned.
    std::istringstream physical(exported.text);
    for (std::string line; std::getline(physical, line);)
        EXPECT_LE(line.size(), 76u) << line;   // 75 octets and the CR
}

// Traced examples: every 40000 days from 01/01/2000 takes 9 steps, 360000 days, before passing the
// year 3000, so 10 dates with the start. Half a year on from 08/31/2025 is cut back to 02/28/2026,
// then comes 08/28/2026, and the next lies past the end: 3 dates. Mondays from Tuesday 01/14/2025
// to the end of January are the 20th and 27th, which with the start make 3. An end date up to the
// year 3000 becomes UNTIL, a later one is left out of the rule.
INSTANTIATE_TEST_SUITE_P(
    Rules, ExportRecurrence,
    ::testing::Values(
        RecurrenceCase{"one time has no recurrence", MakeRecord({.text = "a", .frequency = frOneTime}), nullptr},
        RecurrenceCase{"daily up to the end date",
                       MakeRecord({.text = "a", .end = "12/31/2029", .frequency = frDaily}),
                       "RRULE:FREQ=DAILY;UNTIL=20291231"},
        RecurrenceCase{"the last storable date is no limit",
                       MakeRecord({.text = "a", .end = "12/31/9999", .frequency = frBiWeekly}),
                       "RRULE:FREQ=WEEKLY;INTERVAL=2"},
        RecurrenceCase{"monthly on a day every month has",
                       MakeRecord({.text = "a", .start = "01/28/2025", .end = "12/31/9999", .frequency = frMonthly}),
                       "RRULE:FREQ=MONTHLY"},
        RecurrenceCase{"monthly from the 31st lists its dates, cut back for good",
                       MakeRecord({.text = "a", .start = "01/31/2025", .end = "06/30/2025", .frequency = frMonthly}),
                       nullptr, 6},
        RecurrenceCase{"last day of the month from a last day",
                       MakeRecord({.text = "a", .start = "4/30/2025", .end = "12/31/9999", .frequency = frLastDayOfMonth}),
                       "RRULE:FREQ=MONTHLY;BYMONTHDAY=-1"},
        RecurrenceCase{"last day of the month from mid-month lists its dates",
                       MakeRecord({.text = "a", .start = "04/15/2025", .end = "07/31/2025", .frequency = frLastDayOfMonth}),
                       nullptr, 4},
        RecurrenceCase{"semi-annual from the 31st lists its dates",
                       MakeRecord({.text = "a", .start = "08/31/2025", .end = "12/31/2026", .frequency = frSemiAnnually}),
                       nullptr, 3},
        RecurrenceCase{"annual from Feb 29 lists its dates",
                       MakeRecord({.text = "a", .start = "02/29/2024", .end = "12/31/2027", .frequency = frAnnually}),
                       nullptr, 4},
        RecurrenceCase{"every 0 days never moves: one date",
                       MakeRecord({.text = "a", .frequency = frEveryNDays, .freqInt = 0}), nullptr},
        RecurrenceCase{"every -2 weeks goes back: one date",
                       MakeRecord({.text = "a", .frequency = frEveryNWeeks, .freqInt = -2}), nullptr},
        RecurrenceCase{"an interval libical cannot hold lists its dates up to the year 3000",
                       MakeRecord({.text = "a", .start = "01/01/2000", .end = "12/31/9999", .frequency = frEveryNDays,
                                   .freqInt = 40000}),
                       nullptr, 10},
        RecurrenceCase{"an end date after the year 3000 is no limit",
                       MakeRecord({.text = "a", .end = "12/31/5000", .frequency = frDaily}), "RRULE:FREQ=DAILY"},
        RecurrenceCase{"every 13 months", MakeRecord({.text = "a", .end = "12/31/9999", .frequency = frEveryNMonths,
                                                      .freqInt = 13}),
                       "RRULE:FREQ=MONTHLY;INTERVAL=13"},
        RecurrenceCase{"every 2 years", MakeRecord({.text = "a", .end = "12/31/9999", .frequency = frEveryNYears,
                                                    .freqInt = 2}),
                       "RRULE:FREQ=YEARLY;INTERVAL=2"},
        RecurrenceCase{"chosen weekdays from a chosen one",
                       withDays(MakeRecord({.text = "a", .start = "01/13/2025", .end = "12/31/9999",
                                            .frequency = frNTimesPerWeek}), {1, 2, 7}, {}),
                       "RRULE:FREQ=WEEKLY;BYDAY=SU,MO,SA"},
        RecurrenceCase{"chosen weekdays from another day lists its dates",
                       withDays(MakeRecord({.text = "a", .start = "01/14/2025", .end = "01/31/2025",
                                            .frequency = frNTimesPerWeek}), {2}, {}),
                       nullptr, 3},
        RecurrenceCase{"no weekday chosen never moves",
                       MakeRecord({.text = "a", .frequency = frNTimesPerWeek}), nullptr},
        RecurrenceCase{"chosen days of the month with the last day",
                       withDays(MakeRecord({.text = "a", .start = "02/28/2025", .end = "12/31/9999",
                                            .frequency = frNTimesPerMonth}), {}, {10, 31}),
                       "RRULE:FREQ=MONTHLY;BYMONTHDAY=10,-1"},
        RecurrenceCase{"only the last day counts on with the month's length: dates",
                       withDays(MakeRecord({.text = "a", .start = "01/31/2025", .end = "04/30/2025",
                                            .frequency = frNTimesPerMonth}), {}, {31}),
                       nullptr, 3},
        RecurrenceCase{"only the 30th overflows February: dates",
                       withDays(MakeRecord({.text = "a", .start = "01/30/2025", .end = "03/31/2025",
                                            .frequency = frNTimesPerMonth}), {}, {30}),
                       nullptr, 3},
        RecurrenceCase{"dates no rule holds stop at 500",
                       MakeRecord({.text = "a", .start = "01/31/2025", .end = "12/31/9999", .frequency = frMonthly}),
                       nullptr, MaxListedDates},
        RecurrenceCase{"a date past the end date has no recurrence",
                       MakeRecord({.text = "a", .start = "01/31/2030", .end = "12/31/2029", .frequency = frDaily}),
                       nullptr},
        RecurrenceCase{"a task has its plain rule from its date",
                       MakeRecord({.text = "a", .start = "01/15/2025", .end = "12/31/9999", .frequency = frWeekly,
                                   .type = rtTaskReminder}),
                       "RRULE:FREQ=WEEKLY"}),
    [](const auto& info) { return caseName(info.param.proves); });

TEST_F(ICalendarTest, UidIsTheReminderIdentityWhateverElseChanges)
{
    // Exports the one reminder and gives the whole UID line. An empty string stands for a missing
    // event or UID, which then fails the comparison without reading past the end of a vector.
    auto uidOf = [](const TReminderRec& r) {
        const auto uid = linesStarting(eventLines(exportOf({r}).text, r.ReminderText.str()), "UID:");
        return uid.empty() ? std::string() : uid[0];
    };
    TReminderRec rent = MakeRecord({.text = "Rent", .start = "01/01/2025", .frequency = frMonthly});
    // The number needs 41 bits, so a UID built from the lower 32 bits alone would show up here. It
    // appears in the UID as lower-case hex digits without a prefix.
    SetIdentity(rent, 0x12345abcde);
    EXPECT_EQ(uidOf(rent), "UID:12345abcde@quorvel");
    // The copy takes the identity along; after that the text, date, rule, type and notes are all
    // changed. An import recognises a reminder by its UID, so none of these edits may alter it.
    TReminderRec changed = rent;
    changed.ReminderText = "Rent flat";
    changed.StartDate = "02/01/2025";
    changed.Frequency = frAnnually;
    changed.ReminderType = rtMoneyReminder;
    changed.Notes = "new notes";
    EXPECT_EQ(uidOf(changed), "UID:12345abcde@quorvel");
}

// A UID given out in an export is of use just when the same number is found in the data file
// later. That is why ExportTable has to save the numbers before it returns the text, and why it
// refuses when that save fails.
TEST_F(ICalendarTest, ExportOfAFileNeverSavedGivesTheNumbersThroughASaveFirst)
{
    // Two reminders alike, as an older program wrote them: no numbers yet.
    const TReminderRec rent = MakeRecord({.text = "Rent", .frequency = frMonthly, .identity = 0});
    WriteDataFile({rent, rent});
    LoadReminders();
    const std::string text = ExportTable(Stamp).text;
    const auto onDisk = ReadDataFile();
    ASSERT_EQ(onDisk.size(), 2u);
    // Read from the disk and not from the table, which shows that the numbers were saved and not
    // just given in memory.
    ASSERT_NE(IdentityOf(onDisk[0]), 0u);
    ASSERT_NE(IdentityOf(onDisk[1]), IdentityOf(onDisk[0]));
    EXPECT_EQ(uidsOf(text), (std::vector<std::string>{ReminderUid(IdentityOf(onDisk[0])),
                                                      ReminderUid(IdentityOf(onDisk[1]))}));

    // Later exports, also after a restart, give the same UIDs and leave the file alone.
    const std::string bytes = ReadFile(DataFileName);
    // Loading again discards the table, so the second export has to find the numbers in the file.
    // Since the numbers are there already, no save is needed and the file's bytes stay as they
    // are.
    LoadReminders();
    EXPECT_EQ(ExportTable(Stamp).text, text);
    EXPECT_EQ(ReadFile(DataFileName), bytes);

    // A file that cannot take its numbers is not exported with numbers it would not keep.
    WriteDataFile({rent});
    LoadReminders();
    // The file is made read-only after it was loaded, so the loading succeeds and the failure
    // falls on the save within the export.
    fs::permissions(DataFileName, fs::perms::owner_read);
    try {
        ExportTable(Stamp);
        // Reached when no exception came. The try block is used instead of EXPECT_THROW because
        // the message is checked as well.
        ADD_FAILURE() << "exported";
    } catch (const ECalendarError& e) {
        EXPECT_EQ(std::string(e.what()), "Quorvdat.Dat: File access denied; the reminders' calendar identities "
                                         "must be saved before an export");
    }
    // The refused save has left the record as it was written, still with identity 0.
    EXPECT_EQ(ReadFile(DataFileName), RecordBytes({rent}));
}

TEST_F(ICalendarTest, ExportLeavesOutDeletedAndNamesUnreadableReminders)
{
    TReminderRec gone = MakeRecord({.text = "Gone"});
    // A deleted record is dropped without a word, whereas the two whose dates cannot be exported
    // are each named with their reason. Of the four records one is left, and the messages follow
    // the order of the table.
    gone.Deleted = 1;
    const CalendarExport exported = exportOf({gone, MakeRecord({.text = "Broken", .start = "13/45/2025"}),
                                              MakeRecord({.text = "Far", .start = "01/01/3001"}),
                                              MakeRecord({.text = "Fine"})});
    EXPECT_EQ(exported.exported, 1);
    EXPECT_EQ(exported.skipped,
              (std::vector<std::string>{"Left out \"Broken\": '13/45/2025' is not a valid date",
                                        "Left out \"Far\": its date lies after the year 3000, which calendars do not hold"}));
    EXPECT_EQ(exported.text.find("Gone"), std::string::npos);
    EXPECT_NE(exported.text.find("SUMMARY:Fine"), std::string::npos);
}

// A value as it comes out in UTC, and in the zones where a date-time's local date differs.
template <class T>
struct ByZone {
    // Deliberately not explicit: a plain value converts by itself, so cases whose result is the
    // same in any zone simply write "07/04/2025". Inside the initialisers utc(utc) and
    // elsewhere(std::move(elsewhere)) the parentheses refer to the parameters, not to the members
    // of the same name.
    ByZone(T utc, std::vector<std::pair<std::string, T>> elsewhere = {}) : utc(utc), elsewhere(std::move(elsewhere)) {}
    // Reads TZ when called, so it gives the right value only within a running test, after SetUp
    // has set the zone. A zone that is not listed gets the UTC value; running the suite in a
    // further zone therefore needs an entry in each case whose date shifts there.
    T here() const
    {
        const char* tz = std::getenv("TZ");
        const std::string zone = tz ? tz : "";
        for (const auto& [name, value] : elsewhere)
            if (name == zone)
                return value;
        return utc;
    }
    T utc;
    std::vector<std::pair<std::string, T>> elsewhere;
};

// Times from 10:00 UTC on already fall on the next day here: 23:30 UTC on March 11 is 13:30 on
// March 12.
const std::string Kiritimati = "Pacific/Kiritimati";   // UTC+14
// In winter, times before 10:00 UTC still belong to the day before: 09:00 UTC on December 25 is
// 23:00 on December 24, which adds a day to an alarm's lead.
const std::string Adak = "America/Adak";               // UTC-10, -9 in summer

// What other programs write: a phone's export with its time zone, alarms and rules.
struct ForeignCase {
    const char* proves;
    // A complete component with its BEGIN and END lines, so that a case can bring a to-do as well
    // as an event.
    std::string event;
    std::uint8_t frequency;
    ByZone<const char*> start;
    // The default is the date the import gives to a reminder without a limit. It can depend on the
    // zone, because a limit is compared with the event's time of day.
    ByZone<const char*> end = "12/31/9999";
    std::int32_t freqInt = 1;
    // Left empty for rules without chosen days; the test then expects that no day flag is set.
    std::vector<int> days = {};   // weekdays (1 = Sunday) or month days (31 = last day)
    std::int32_t noticeDays = 0;
    std::uint8_t type = rtEventReminder;
};

void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.proves; }

// The lines go into the middle of the event and each must end with CRLF. The UID is the same for
// all events built here; ParseCalendar still gives a reminder for each of them. Tests that bring
// many events into the table write UIDs of their own.
std::string event(const std::string& lines)
{
    return "BEGIN:VEVENT\r\nUID:x\r\nSUMMARY:Event\r\n" + lines + "END:VEVENT\r\n";
}

// Clocks go to +01:00 on the last Sunday in October and to +02:00 on the last Sunday in March.
// Other tests search this text for its rule, its start dates and its name and replace them by
// length, so a change to the wording here has to be carried over to them.
const std::string BerlinZone =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// Takes its cases from the table below and runs each in the zone set by the fixture, which is why
// the expected dates are asked for through here().
class ImportForeign : public ICalendarTest, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ImportForeign, MapsOntoTheRuleThatHoldsItExactly)
{
    const ForeignCase& c = GetParam();
    // The zone is put in front of each event, also where no time refers to it, so that all the
    // cases pass through the same kind of file.
    const CalendarImport result = ParseCalendar(calendarOf(BerlinZone + c.event), "phone.ics");
    ASSERT_EQ(result.reminders.size(), 1u);
    EXPECT_EQ(result.oneTime, 0);
    const TReminderRec& r = result.reminders[0];
    EXPECT_EQ(r.Frequency, c.frequency);
    EXPECT_EQ(r.StartDate.view(), c.start.here());
    EXPECT_EQ(r.EndDate.view(), c.end.here());
    EXPECT_EQ(r.FreqInt, c.freqInt);
    EXPECT_EQ(r.NoticeDays, c.noticeDays);
    EXPECT_EQ(r.ReminderType, c.type);
    // An event from elsewhere says nothing about a record version, so the reminder gets version 3.
    EXPECT_EQ(r.RecVersion, 3);
    // Picks the flags that belong to the rule: 7 weekdays for frNTimesPerWeek, 31 month days for
    // anything else. The conditional makes a temporary vector, which the const reference keeps
    // alive to the end of the test.
    const auto& flags = c.frequency == frNTimesPerWeek ? std::vector<int>(r.WeekDays.bytes, r.WeekDays.bytes + 7)
                                                       : std::vector<int>(r.MonthDays.bytes, r.MonthDays.bytes + 31);
    std::vector<int> on;
    // Turns flag positions into day numbers. BYDAY=MO,WE,FR sets the bytes at 1, 3 and 5, which
    // gives {2, 4, 6}.
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            on.push_back(int(i) + 1);
    EXPECT_EQ(on, c.days);
}

// Traced examples: 00:30 in Berlin on March 11 is 23:30 UTC on March 10. Ten dates on MO,WE,FR
// from Wednesday 01/01/2025 are January 1, 3, 6, 8, 10, 13, 15, 17, 20 and 22. A limit at 08:00 on
// January 31 excludes that day's 18:00 occurrence, so the end is January 30. The all-day event up
// to July 7 has its alarm 5 days before that, on July 2, which is 2 days ahead of the start. An
// alarm 15 hours before midnight falls on the previous day and counts as 1.
INSTANTIATE_TEST_SUITE_P(
    Events, ImportForeign,
    ::testing::Values(
        ForeignCase{"all-day event without recurrence", event("DTSTART;VALUE=DATE:20250704\r\n"), frOneTime,
                    "07/04/2025"},
        ForeignCase{"yearly birthday as a phone writes it",
                    event("DTSTART;VALUE=DATE:19800315\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=15\r\n"),
                    frAnnually, "03/15/1980"},
        ForeignCase{"zone time past midnight there is the day before here",
                    event("DTSTART;TZID=Europe/Berlin:20250311T003000\r\n"), frOneTime,
                    {"03/10/2025", {{Kiritimati, "03/11/2025"}}}},
        ForeignCase{"UTC time", event("DTSTART:20250311T233000Z\r\n"), frOneTime,
                    {"03/11/2025", {{Kiritimati, "03/12/2025"}}}},
        ForeignCase{"a to-do takes its due date", "BEGIN:VTODO\r\nUID:t\r\nSUMMARY:Tax\r\nDUE;VALUE=DATE:20250531\r\nEND:VTODO\r\n",
                    frOneTime, "05/31/2025", "12/31/9999", 1, {}, 0, rtTaskReminder},
        ForeignCase{"largest alarm lead in whole days",
                    event("DTSTART;VALUE=DATE:20250704\r\n"
                          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\nTRIGGER:-P2D\r\nEND:VALARM\r\n"
                          "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-P1W\r\nEND:VALARM\r\n"
                          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\nTRIGGER:PT9H\r\nEND:VALARM\r\n"),
                    frOneTime, "07/04/2025", "12/31/9999", 1, {}, 7},
        ForeignCase{"an alarm the evening before is a day's notice",
                    event("DTSTART;VALUE=DATE:20250704\r\n"
                          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\nTRIGGER:-PT15H\r\nEND:VALARM\r\n"),
                    frOneTime, "07/04/2025", "12/31/9999", 1, {}, 1},
        ForeignCase{"an alarm earlier the same day is none",
                    event("DTSTART:20250704T180000Z\r\n"
                          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\nTRIGGER:-PT2H\r\nEND:VALARM\r\n"),
                    frOneTime, {"07/04/2025", {{Kiritimati, "07/05/2025"}}}},
        ForeignCase{"daily up to a date", event("DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=DAILY;UNTIL=20250131\r\n"),
                    frDaily, "01/01/2025", "01/31/2025"},
        ForeignCase{"a limit before the time of day ends the day before",
                    event("DTSTART:20250101T180000Z\r\nRRULE:FREQ=DAILY;UNTIL=20250131T080000Z\r\n"),
                    frDaily, {"01/01/2025", {{Kiritimati, "01/02/2025"}}}, {"01/30/2025", {{Kiritimati, "01/31/2025"}}}},
        ForeignCase{"every 3 days", event("DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=DAILY;INTERVAL=3\r\n"),
                    frEveryNDays, "01/01/2025", "12/31/9999", 3},
        ForeignCase{"weekly on its own day", event("DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n"),
                    frWeekly, "01/06/2025"},
        ForeignCase{"every other week", event("DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY;INTERVAL=2\r\n"),
                    frBiWeekly, "01/06/2025"},
        ForeignCase{"every 3 weeks", event("DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY;INTERVAL=3\r\n"),
                    frEveryNWeeks, "01/06/2025", "12/31/9999", 3},
        ForeignCase{"weekday list", event("DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n"),
                    frNTimesPerWeek, "01/06/2025", "12/31/9999", 1, {2, 4, 6}},
        ForeignCase{"weekday list from an unlisted first day",
                    event("DTSTART;VALUE=DATE:20250107\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,FR\r\n"),
                    frNTimesPerWeek, "01/07/2025", "12/31/9999", 1, {2, 6}},
        ForeignCase{"count becomes the date of the last one",
                    event("DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;COUNT=10\r\n"),
                    frNTimesPerWeek, "01/01/2025", "01/22/2025", 1, {2, 4, 6}},
        ForeignCase{"monthly", event("DTSTART;VALUE=DATE:20250115\r\nRRULE:FREQ=MONTHLY\r\n"), frMonthly,
                    "01/15/2025"},
        ForeignCase{"every 6 months", event("DTSTART;VALUE=DATE:20250115\r\nRRULE:FREQ=MONTHLY;INTERVAL=6\r\n"),
                    frSemiAnnually, "01/15/2025"},
        ForeignCase{"every 4 months", event("DTSTART;VALUE=DATE:20250115\r\nRRULE:FREQ=MONTHLY;INTERVAL=4\r\n"),
                    frEveryNMonths, "01/15/2025", "12/31/9999", 4},
        ForeignCase{"last day of the month",
                    event("DTSTART;VALUE=DATE:20250131\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\n"),
                    frLastDayOfMonth, "01/31/2025"},
        ForeignCase{"month-day list", event("DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1,15\r\n"),
                    frNTimesPerMonth, "01/01/2025", "12/31/9999", 1, {1, 15}},
        ForeignCase{"month-day list with the last day",
                    event("DTSTART;VALUE=DATE:20250110\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=10,-1\r\n"),
                    frNTimesPerMonth, "01/10/2025", "12/31/9999", 1, {10, 31}},
        ForeignCase{"every 2 years", event("DTSTART;VALUE=DATE:20250704\r\nRRULE:FREQ=YEARLY;INTERVAL=2\r\n"),
                    frEveryNYears, "07/04/2025", "12/31/9999", 2},
        ForeignCase{"every weekday as Google and Outlook write it",
                    event("DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR\r\n"),
                    frNTimesPerWeek, "01/06/2025", "12/31/9999", 1, {2, 3, 4, 5, 6}},
        ForeignCase{"an alarm before the end counts from the end",
                    event("DTSTART;VALUE=DATE:20250704\r\nDTEND;VALUE=DATE:20250707\r\n"
                          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\nTRIGGER;RELATED=END:-P5D\r\nEND:VALARM\r\n"),
                    frOneTime, "07/04/2025", "12/31/9999", 1, {}, 2},
        ForeignCase{"an alarm after a timed event's end is none",
                    event("DTSTART:20250704T180000\r\nDURATION:PT2H\r\n"
                          "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:a\r\nTRIGGER;RELATED=END:PT1H\r\nEND:VALARM\r\n"),
                    frOneTime, "07/04/2025"},
        ForeignCase{"a type's name as category",
                    event("DTSTART;VALUE=DATE:20250704\r\nCATEGORIES:Money Reminder\r\n"), frOneTime,
                    "07/04/2025", "12/31/9999", 1, {}, 0, rtMoneyReminder}),
    [](const auto& info) { return caseName(info.param.proves); });

TEST_F(ICalendarTest, RecurrenceNoRuleHoldsBecomesOneTimeAndIsNamed)
{
    // None of these may be brought in under a rule that merely comes close. A monthly RRULE from
    // the 31st, for example, skips the short months, while a monthly reminder is cut back to their
    // last day, so the two would give different dates. The last entries have a date taken out, a
    // date added, or a frequency finer than a day.
    const std::string events[] = {
        "DTSTART;VALUE=DATE:20250311\r\nRRULE:FREQ=MONTHLY;BYDAY=2TU\r\n",
        "DTSTART;VALUE=DATE:20250131\r\nRRULE:FREQ=MONTHLY\r\n",                 // skips short months
        "DTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY\r\n",                  // leap days only
        "DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=MONTHLY;BYDAY=MO;BYSETPOS=1\r\n",
        "DTSTART;VALUE=DATE:20250115\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\n",   // off its pattern
        "DTSTART;VALUE=DATE:20250130\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=30\r\n",
        "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TU\r\n",
        "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY\r\nEXDATE;VALUE=DATE:20250113\r\n",
        "DTSTART;VALUE=DATE:20250106\r\nRDATE;VALUE=DATE:20250120\r\n",
        "DTSTART:20250106T090000Z\r\nRRULE:FREQ=HOURLY\r\n",
    };
    std::string all;
    // All the events share a summary and a UID and go into one file, so this also shows that each
    // is judged on its own and gets its own line in the report.
    for (const auto& e : events)
        all += event(e);
    const CalendarImport result = ParseCalendar(calendarOf(all), "phone.ics");
    ASSERT_EQ(result.reminders.size(), std::size(events));
    EXPECT_EQ(result.oneTime, int(std::size(events)));
    ASSERT_EQ(result.lines.size(), std::size(events));
    // Once the recurrence is dropped no limit may remain from it either: the end date has to be
    // the one of a reminder without a limit.
    for (const TReminderRec& r : result.reminders) {
        EXPECT_EQ(r.Frequency, frOneTime);
        EXPECT_EQ(r.EndDate.view(), "12/31/9999");
    }
    // The message quotes the rule as the file had it, so the user can set up the recurrence by
    // hand.
    EXPECT_EQ(result.lines[0], "Imported \"Event\" as a one-time reminder on 03/11/2025: no rule holds its "
                               "recurrence FREQ=MONTHLY;BYDAY=2TU");
    // These literals pin the number of entries in the list above and have to be raised when an
    // event is added to it.
    EXPECT_EQ(result.reminders.size(), 10u);
    EXPECT_EQ(result.oneTime, 10);
}

TEST_F(ICalendarTest, LeavesOutWhatIsNoReminderAndSaysWhy)
{
    // Five components that each lack something or are over, followed by one good event. The good
    // one comes last to show that the skipped ones do not stop the import.
    const CalendarImport result = ParseCalendar(
        calendarOf(event("RRULE:FREQ=DAILY\r\n")
                   + event("DTSTART;VALUE=DATE:20250101\r\nSTATUS:CANCELLED\r\n")
                   + event("DTSTART;VALUE=DATE:20250108\r\nRECURRENCE-ID;VALUE=DATE:20250108\r\n")
                   + "BEGIN:VTODO\r\nUID:t\r\nSUMMARY:Someday\r\nEND:VTODO\r\n"
                   + "BEGIN:VTODO\r\nUID:u\r\nSUMMARY:Done\r\nDUE;VALUE=DATE:20250101\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n"
                   + event("DTSTART;VALUE=DATE:20250704\r\n")),
        "mixed.ics");
    EXPECT_EQ(result.reminders.size(), 1u);
    EXPECT_EQ(result.skipped, 5);
    // The reasons come in the order of the file, one line for each skipped component, and tell
    // events and to-dos apart by their wording.
    EXPECT_EQ(result.lines,
              (std::vector<std::string>{"Skipped \"Event\": it has no start date", "Skipped \"Event\": it is cancelled",
                                        "Skipped \"Event\": a changed date of a recurring event",
                                        "Skipped \"Someday\": the to-do has no due date",
                                        "Skipped \"Done\": the to-do is done"}));
    EXPECT_EQ(result.reminders.size(), 1u);
    EXPECT_EQ(result.skipped, 5);
}

TEST_F(ICalendarTest, TextIsCutToTheFieldsAndNamedWhereCharactersCannotBeKept)
{
    const std::string longText(60, 'x');
    // Chosen to put the line break across the end of the notes. The 254 characters and the CR fill
    // 255, the LF no longer fits, and so the CR has to go too, leaving 254.
    std::string longNotes(254, 'n');
    const TReminderRec r = importOne("BEGIN:VEVENT\r\nUID:l\r\nDTSTART;VALUE=DATE:20250704\r\nSUMMARY:" + longText
                                     + "\r\nDESCRIPTION:" + longNotes + "\\nsecond line\r\nEND:VEVENT\r\n");
    // The summary field holds 50 characters, so 10 of the 60 are cut off.
    EXPECT_EQ(r.ReminderText.view(), longText.substr(0, 50));
    // The cut falls inside the line break: no lone CR is kept.
    EXPECT_EQ(r.Notes.view(), longNotes);

    const CalendarImport accents = ParseCalendar(
        calendarOf("BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20250704\r\nSUMMARY:Pay \xE2\x82\xAC" "50\r\n"
                   "DESCRIPTION:Caf\xC3\xA9\\nline\r\nEND:VEVENT\r\n"),
        "a.ics");
    ASSERT_EQ(accents.reminders.size(), 1u);
    // The euro sign takes three bytes in UTF-8 but one in the record, and the e with an accent two
    // against one. The literals are split before 50 because the digits would otherwise be taken
    // into the hex escape.
    EXPECT_EQ(accents.reminders[0].ReminderText.view(), "Pay \x80" "50");
    EXPECT_EQ(accents.reminders[0].Notes.view(), "Caf\xE9\r\nline");
    // Nothing was lost in the conversion, so there is nothing to report.
    EXPECT_TRUE(accents.lines.empty());

    const CalendarImport emoji = ParseCalendar(
        calendarOf("BEGIN:VEVENT\r\nUID:e\r\nDTSTART;VALUE=DATE:20250704\r\nSUMMARY:Party \xF0\x9F\x8E\x89\r\nEND:VEVENT\r\n"),
        "e.ics");
    ASSERT_EQ(emoji.reminders.size(), 1u);
    // The four UTF-8 bytes of the character become a single question mark, not one for each byte,
    // and the report has to mention it.
    EXPECT_EQ(emoji.reminders[0].ReminderText.view(), "Party ?");
    ASSERT_EQ(emoji.lines.size(), 1u);
    EXPECT_NE(emoji.lines[0].find("cannot hold"), std::string::npos);
}

TEST_F(ICalendarTest, OwnPropertiesGiveWayToAMoveInAnotherCalendar)
{
    // The start is written in its short form on purpose. The export carries properties of its own
    // besides the standard ones, and here the standard DTSTART is changed while those properties
    // stay, as when the user moves the event elsewhere.
    const CalendarExport exported = exportOf({MakeRecord({.text = "Moved", .start = "3/15/2025", .frequency = frSemiAnnually})});
    std::string text = exported.text;
    const std::string from = "DTSTART;VALUE=DATE:20250315";
    text.replace(text.find(from), from.size(), "DTSTART;VALUE=DATE:20250320");
    const CalendarImport result = ParseCalendar(text, "moved.ics");
    ASSERT_EQ(result.reminders.size(), 1u);
    // The new date wins and comes in its long form. The rule is still the semi-annual one, because
    // nothing else in the event was changed.
    EXPECT_EQ(result.reminders[0].StartDate.view(), "03/20/2025");
    EXPECT_EQ(result.reminders[0].Frequency, frSemiAnnually);

    // A version the loader would refuse never reaches the data file.
    const std::string three = "X-QUORVEL-RECVERSION:3";
    text.replace(text.find(three), three.size(), "X-QUORVEL-RECVERSION:7");
    EXPECT_EQ(ParseCalendar(text, "moved.ics").reminders.at(0).RecVersion, 3);
}

// What libical holds in narrower integers, or refuses with the whole rule, is read as written:
// each maps exactly, or the report says what was done.
struct WrittenValueCase {
    // Serves as the test's name and as what is printed for a failing case, so it has to differ
    // from the others in more than punctuation.
    const char* proves;
    std::string lines;            // after DTSTART;VALUE=DATE:20250101
    std::uint8_t frequency;
    const char* end;
    std::int32_t freqInt;
    // Depends on the zone because an alarm may be given as a point in time, and its local date
    // decides how many days ahead it lies.
    ByZone<std::int32_t> noticeDays;
    const char* line;             // the report's line, or nullptr for none
};

void PrintTo(const WrittenValueCase& c, std::ostream* os) { *os << c.proves; }

// Unlike ImportForeign it uses no time zone component: the start is a fixed plain date, and a case
// supplies just what follows it.
class ImportWrittenValue : public ICalendarTest, public ::testing::WithParamInterface<WrittenValueCase> {};

TEST_P(ImportWrittenValue, MapsExactlyOrSaysWhatWasDone)
{
    const WrittenValueCase& c = GetParam();
    const CalendarImport result = ParseCalendar(calendarOf(event("DTSTART;VALUE=DATE:20250101\r\n" + c.lines)), "x.ics");
    ASSERT_EQ(result.reminders.size(), 1u);
    const TReminderRec& r = result.reminders[0];
    EXPECT_EQ(r.Frequency, c.frequency);
    EXPECT_EQ(r.EndDate.view(), c.end);
    EXPECT_EQ(r.FreqInt, c.freqInt);
    EXPECT_EQ(r.NoticeDays, c.noticeDays.here());
    // The whole report is compared, not searched, so an unexpected second line fails the case as
    // much as a missing one.
    EXPECT_EQ(result.lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    // The comparison gives 0 or 1, matching the count for a single event. A report about shortened
    // notice, or an event that never had a recurrence, must leave the count at 0.
    EXPECT_EQ(result.oneTime, c.line && std::string_view(c.line).find("as a one-time") != std::string_view::npos);
}

// The numbers are chosen to expose narrowing: 65543 is 65536 + 7 and would read as 7 in 16 bits,
// as 4294967303 would in 32 bits. 9999999 weeks are 69999993 days and still fit, while 99999999999
// days are held at 2147483647 and reported. Two days and an hour before midnight reach into a
// third day, hence 3. The alarm on December 25 at 09:00 UTC lies 7 days before January 1, but 8 in
// Adak, where it is still December 24.
INSTANTIATE_TEST_SUITE_P(
    Values, ImportWrittenValue,
    ::testing::Values(
        WrittenValueCase{"an interval past 16 bits", "RRULE:FREQ=DAILY;INTERVAL=65543\r\n", frEveryNDays, "12/31/9999",
                         65543, 0, nullptr},
        WrittenValueCase{"an interval past 32 bits", "RRULE:FREQ=WEEKLY;INTERVAL=4294967303\r\n", frOneTime,
                         "12/31/9999", 1, 0,
                         "Imported \"Event\" as a one-time reminder on 01/01/2025: the interval of its recurrence "
                         "FREQ=WEEKLY;INTERVAL=4294967303 is larger than a reminder's rule holds"},
        WrittenValueCase{"an interval of 0", "RRULE:FREQ=DAILY;INTERVAL=0\r\n", frOneTime, "12/31/9999", 1, 0,
                         "Imported \"Event\" as a one-time reminder on 01/01/2025: its recurrence FREQ=DAILY;INTERVAL=0 "
                         "has INTERVAL=0, which is no number of at least 1"},
        WrittenValueCase{"a negative interval", "RRULE:FREQ=DAILY;INTERVAL=-5\r\n", frOneTime, "12/31/9999", 1, 0,
                         "Imported \"Event\" as a one-time reminder on 01/01/2025: its recurrence FREQ=DAILY;INTERVAL=-5 "
                         "has INTERVAL=-5, which is no number of at least 1"},
        WrittenValueCase{"a negative count", "RRULE:FREQ=DAILY;COUNT=-3\r\n", frOneTime, "12/31/9999", 1, 0,
                         "Imported \"Event\" as a one-time reminder on 01/01/2025: its recurrence FREQ=DAILY;COUNT=-3 "
                         "has COUNT=-3, which is no number of at least 1"},
        WrittenValueCase{"a count past the last storable date has no end", "RRULE:FREQ=DAILY;COUNT=1000000000\r\n",
                         frDaily, "12/31/9999", 1, 0, nullptr},
        WrittenValueCase{"a count of more digits than 64 bits", "RRULE:FREQ=WEEKLY;COUNT=99999999999999999999999\r\n",
                         frWeekly, "12/31/9999", 1, 0, nullptr},
        WrittenValueCase{"a count of one is the start alone", "RRULE:FREQ=MONTHLY;COUNT=1\r\n", frMonthly, "01/01/2025",
                         1, 0, nullptr},
        WrittenValueCase{"a limit after the year 3000", "RRULE:FREQ=DAILY;UNTIL=99991231\r\n", frDaily, "12/31/9999", 1,
                         0, nullptr},
        WrittenValueCase{"a limit in the year 5000", "RRULE:FREQ=YEARLY;UNTIL=50000101\r\n", frAnnually, "01/01/5000", 1,
                         0, nullptr},
        WrittenValueCase{"an alarm of ten million weeks", "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P9999999W\r\nEND:VALARM\r\n",
                         frOneTime, "12/31/9999", 1, 69999993, nullptr},
        WrittenValueCase{"an alarm of more days than the notice holds",
                         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P99999999999D\r\nEND:VALARM\r\n", frOneTime,
                         "12/31/9999", 1, 2147483647,
                         "Imported \"Event\" with 2147483647 days of notice: its alarm 99999999999 days ahead is more "
                         "than a reminder holds"},
        WrittenValueCase{"an alarm in days and hours",
                         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=START:-P2DT1H\r\nEND:VALARM\r\n", frOneTime,
                         "12/31/9999", 1, 3, nullptr},
        WrittenValueCase{"an alarm at a set time", "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:"
                         "20241225T090000Z\r\nEND:VALARM\r\n", frOneTime, "12/31/9999", 1, {7, {{Adak, 8}}}, nullptr},
        WrittenValueCase{"a file's own use of the reader's private name is ignored",
                         "X-QUORVEL-AS-WRITTEN:RRULE:FREQ=DAILY\r\n", frOneTime, "12/31/9999", 1, 0, nullptr}),
    [](const auto& info) { return caseName(info.param.proves); });

// The end date a COUNT gives, worked out in closed form, is the last date libical lists.
TEST_F(ICalendarTest, CountGivesTheLastDateOfTheListedRecurrence)
{
    // libical lists dates up to about the year 2500; the longest counts cross 400 years of
    // month lengths.
    struct Rule { const char* start; const char* rule; int longest; };
    // Each start lies on its own rule's pattern; a start off the pattern is checked apart after
    // the loop. The longest count is set for each rule so that its last date stays within what
    // libical lists: 5000 months from 2025 end about 416 years on, around 2441.
    const Rule rules[] = {
        {"20250101", "FREQ=DAILY;INTERVAL=3", 16000},      {"20250106", "FREQ=WEEKLY;INTERVAL=2", 5000},
        {"20250106", "FREQ=WEEKLY;BYDAY=MO,WE,FR", 16000}, {"20250115", "FREQ=MONTHLY", 5000},
        {"20250115", "FREQ=MONTHLY;INTERVAL=6", 800},      {"20250131", "FREQ=MONTHLY;BYMONTHDAY=-1", 5000},
        {"20250101", "FREQ=MONTHLY;BYMONTHDAY=1,15,-1", 16000}, {"20250110", "FREQ=MONTHLY;BYMONTHDAY=10,30", 10000},
        {"20250110", "FREQ=MONTHLY;BYMONTHDAY=29,10", 10000}, {"20250704", "FREQ=YEARLY;INTERVAL=4", 100},
    };
    for (const auto& [start, rule, longest] : rules) {
        // 1 leaves the start alone, 2 takes a single step, and 10 and 97 usually stop partway
        // through a list of weekdays or month days, where an error in the remainder would show.
        for (const int count : {1, 2, 10, 97, longest}) {
            SCOPED_TRACE(std::string(rule) + ";COUNT=" + std::to_string(count));
            icaltimetype first = icaltime_from_string(start);
            icalrecurrencetype recurrence = icalrecurrencetype_from_string(rule);
            // The count is set on the parsed rule for libical's listing, while the import below
            // gets the same count as text.
            recurrence.count = count;
            icalrecur_iterator* it = icalrecur_iterator_new(recurrence, first);
            // Starting from the first date keeps the result defined even if the iterator gives
            // nothing. The null time marks the end of the listing, and the last one before it is
            // the expected end date.
            icaltimetype last = first;
            for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it))
                last = t;
            icalrecur_iterator_free(it);
            // Room for ten characters in the form MM/DD/YYYY and the closing NUL.
            char expected[11];
            std::snprintf(expected, sizeof expected, "%02d/%02d/%04d", last.month, last.day, last.year);
            const TReminderRec r = importOne(event(std::string("DTSTART;VALUE=DATE:") + start + "\r\nRRULE:" + rule
                                                   + ";COUNT=" + std::to_string(count) + "\r\n"));
            EXPECT_EQ(r.EndDate.view(), expected);
            // Makes sure that the rule itself was kept. An event that was turned into a one-time
            // reminder would not show whether the count was worked out properly.
            EXPECT_NE(r.Frequency, frOneTime);
        }
    }
    // RFC 5545 counts the start as the first date also off the rule's pattern (a Tuesday here).
    EXPECT_EQ(importOne(event("DTSTART;VALUE=DATE:20250107\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,FR;COUNT=3\r\n")).EndDate.view(),
              "01/13/2025");
}

TEST_F(ICalendarTest, ControlCharactersNeverReachTheRecordOrTheFile)
{
    // Overlong forms of CR and NUL keep their bytes as code-page characters; DEL becomes a blank.
    const TReminderRec r = importOne(std::string("BEGIN:VEVENT\r\nUID:c\r\nDTSTART;VALUE=DATE:20250101\r\n"
                                                 "SUMMARY:a\xC0\x8D" "b\xE0\x80\x8D" "c\xF0\x80\x80\x80" "d\x7F" "e\r\n"
                                                 "END:VEVENT\r\n"));
    // A decoder that accepts overlong forms would read C0 8D and E0 80 8D as a CR and F0 80 80 80
    // as a NUL. The literals are split because the letters b to e are hex digits and would be
    // taken into the escape before them.
    EXPECT_EQ(r.ReminderText.view(), "a\xC0\x8D" "b\xE0\x80\x8D" "c\xF0\x80\x80\x80" "d e");

    const std::string text = exportOf({MakeRecord({.text = "Del\x7Fhere", .notes = "Tab\there\x7F\r\nnext"})}).text;
    // On the way out DEL becomes a blank as well, while the tab stays and the line break in the
    // notes is written as an escape.
    EXPECT_NE(text.find("SUMMARY:Del here\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DESCRIPTION:Tab\there \\nnext\r\n"), std::string::npos) << text;
    // Goes through the whole text, including the lines the program adds by itself. Tab, CR and LF
    // are the permitted control characters. Without the cast, bytes from 0x80 up would be negative
    // where char is signed and would count as control characters.
    for (const char c : text)
        EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == '\x7F')
            << int(c);
}

TEST_F(ICalendarTest, CalendarsBeyondWhatAnyCalendarHoldsAreRefused)
{
    // Opens 300000 components and closes none. The message speaks of the nesting, so the depth has
    // to be noticed before the lack of END lines matters.
    std::string deep = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 300000; ++i)
        deep += "BEGIN:VEVENT\r\n";
    std::string zone = BerlinZone;
    // 33 is the length of the rule being replaced, so the line's end stays in place. One of the
    // two changed zones switches every minute, the other nine times on a day of each year.
    zone.replace(zone.find("FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU"), 33, "FREQ=MINUTELY");
    std::string hourly = BerlinZone;
    hourly.replace(hourly.find("FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU"), 33, "FREQ=YEARLY;BYHOUR=1,2,3,4,5,6,7,8,9");
    std::string entries;
    // The 250000 short lines alone would just reach the limit; the lines of the event and the
    // calendar around them take it past.
    for (int i = 0; i < 250000; ++i)
        entries += "X-A:1\r\n";
    // Yearly rules from the year 1 on: libical would work out each change up to 2582.
    std::string fromYear1 = BerlinZone;
    // Both start dates have 8 digits, so the replacement keeps the lengths and the time of day
    // behind them.
    fromYear1.replace(fromYear1.find("19701025"), 8, "00011025");
    fromYear1.replace(fromYear1.find("19700329"), 8, "00010329");
    std::string manyZones;
    // Works on a fresh copy each time and gives it a name of its own. Two yearly rules running
    // from the year 1 to 2582 make about 5160 years a zone, so 39 zones come to roughly 201000,
    // just past the limit of 200000, while 38 would stay below it.
    for (int i = 0; i < 39; ++i)
        manyZones += std::string(fromYear1).replace(fromYear1.find("Europe/Berlin"), 13, "Zone" + std::to_string(i));
    const std::pair<std::string, std::string> cases[] = {
        {deep, "big.ics nests its components more than 10 deep, which no calendar does"},
        {calendarOf(zone + event("DTSTART;TZID=Europe/Berlin:20250311T003000\r\n")),
         "big.ics: the time zone \"Europe/Berlin\" changes its clock more often than a time zone does (FREQ=MINUTELY)"},
        {calendarOf(hourly),
         "big.ics: the time zone \"Europe/Berlin\" changes its clock more often than a time zone does "
         "(FREQ=YEARLY;BYHOUR=1,2,3,4,5,6,7,8,9)"},
        {calendarOf(event(entries)), "big.ics holds more than 250000 lines and values, more than any calendar of reminders"},
        {calendarOf(manyZones + event("DTSTART;TZID=Zone0:20250311T003000\r\n")),
         "big.ics: the time zone \"Zone0\" brings the years the file's time zone rules run through past 200000, "
         "more than any calendar needs"},
    };
    // Each text must be refused with exactly this message. The exception's type alone would not
    // show which limit was hit, and one limit could hide a failure of another.
    for (const auto& [text, message] : cases) {
        try {
            ParseCalendar(text, "big.ics");
            ADD_FAILURE() << message;
        } catch (const ECalendarError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    // Listed dates stay one line of text however many they are, so they count as one.
    EXPECT_EQ(ParseCalendar(calendarOf(event("DTSTART;VALUE=DATE:20250101\r\nRDATE;VALUE=DATE:" + std::string(250000, ','))),
                            "big.ics").oneTime, 1);
    // Nesting as deep as calendars go is fine.
    EXPECT_EQ(importOne(event("DTSTART;VALUE=DATE:20250101\r\nBEGIN:VALARM\r\nTRIGGER:-P1D\r\nBEGIN:X-A\r\n"
                              "BEGIN:X-B\r\nEND:X-B\r\nEND:X-A\r\nEND:VALARM\r\n")).NoticeDays, 1);
}

TEST_F(ICalendarTest, ATimeInAZoneLongAfterTodayFollowsTheZonesRule)
{
    // 01:30 on a summer night in Berlin is 23:30 UTC the day before, in any year; libical alone
    // would take the winter's offset after 2582.
    const std::pair<const char*, ByZone<const char*>> cases[] = {
        {"20250706T013000", {"07/05/2025", {{Kiritimati, "07/06/2025"}}}},
        {"29990706T013000", {"07/05/2999", {{Kiritimati, "07/06/2999"}}}},
        {"99990706T013000", {"07/05/9999", {{Kiritimati, "07/06/9999"}}}},
    };
    for (const auto& [start, date] : cases) {
        SCOPED_TRACE(start);
        // With the winter offset, 01:30 would be 00:30 UTC on the same day and the UTC date would
        // be July 6 instead of July 5. The end equals the start, so the event has no length and
        // stays on a single day.
        const TReminderRec r = importOne(BerlinZone + event("DTSTART;TZID=Europe/Berlin:" + std::string(start) + "\r\n"
                                                            "DTEND;TZID=Europe/Berlin:" + std::string(start) + "\r\n"));
        EXPECT_EQ(r.StartDate.view(), date.here());
    }
}

TEST_F(ICalendarTest, ProgressIsToldAndCanStopTheImport)
{
    std::string events;
    // Two hundred events of over 2000 characters each make some 400 KB, enough for the progress to
    // be told more than once.
    for (int i = 0; i < 200; ++i)
        events += event("DTSTART;VALUE=DATE:20250704\r\nDESCRIPTION:" + std::string(2000, 'n') + "\r\n");
    const std::string text = calendarOf(events);
    std::vector<std::size_t> told;
    // The callback gets the position reached and the total, and returns true to go on.
    const CalendarImport all = ParseCalendar(text, "a.ics", [&told](std::size_t done, std::size_t total) {
        // Folds a check of the order into one comparison: on the first call, or when the position
        // has not gone back, the expected value is total itself; otherwise it is 0, which cannot
        // match.
        EXPECT_EQ(total, told.empty() ? total : told.back() <= done ? total : 0);
        told.push_back(done);
        return true;
    });
    EXPECT_EQ(all.reminders.size(), 200u);
    ASSERT_GE(told.size(), 2u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_LE(told.back(), text.size());

    int calls = 0;
    // Returns true on the first call and false on the second. The import then has to end with
    // EImportCancelled, and the count of 2 shows that the callback is not asked again afterwards.
    EXPECT_THROW(ParseCalendar(text, "a.ics", [&calls](std::size_t, std::size_t) { return ++calls < 2; }),
                 EImportCancelled);
    EXPECT_EQ(calls, 2);
}

TEST_F(ICalendarTest, MultiDayEventsKeepTheirFirstDayAndSaySo)
{
    // An end is exclusive. July 4 to 7 lasts until the 6th, and July 4 to 5 is one day. 22:00 plus
    // a day and 3 hours ends at 01:00 on the 6th, so that event is reported too. The last one ends
    // at midnight and does not reach into July 5. Hence two lines for four events.
    const CalendarImport result = ParseCalendar(
        calendarOf(event("DTSTART;VALUE=DATE:20250704\r\nDTEND;VALUE=DATE:20250707\r\n")
                   + event("DTSTART;VALUE=DATE:20250704\r\nDTEND;VALUE=DATE:20250705\r\n")
                   + event("DTSTART:20250704T220000\r\nDURATION:P1DT3H\r\n")
                   + event("DTSTART:20250704T100000\r\nDTEND:20250705T000000\r\n")),
        "trip.ics");
    ASSERT_EQ(result.reminders.size(), 4u);
    for (const TReminderRec& r : result.reminders)
        EXPECT_EQ(r.StartDate.view(), "07/04/2025");
    EXPECT_EQ(result.lines, (std::vector<std::string>{
                                "Imported \"Event\" on its first day, 07/04/2025: the event lasts until 07/06/2025",
                                "Imported \"Event\" on its first day, 07/04/2025: the event lasts until 07/06/2025"}));
    // Keeping the first day of an event is not the same as dropping a recurrence, so these do not
    // count as made one-time.
    EXPECT_EQ(result.oneTime, 0);
}

TEST_F(ICalendarTest, EveryCalendarOfAStreamIsImported)
{
    const std::string one = calendarOf(event("DTSTART;VALUE=DATE:20250704\r\n"));
    const std::string two = calendarOf(event("DTSTART;VALUE=DATE:20250705\r\n") + event("DTSTART;VALUE=DATE:20250706\r\n"));
    // Holds 1, 2 and 1 events in three calendars, with a blank line between the last two. Index 1
    // is then the first event of the second calendar, which shows that the order of the file is
    // kept.
    const CalendarImport result = ParseCalendar(one + two + "\r\n" + one, "cat.ics");
    ASSERT_EQ(result.reminders.size(), 4u);
    EXPECT_EQ(result.reminders[1].StartDate.view(), "07/05/2025");
    EXPECT_EQ(result.reminders.size(), 4u);
    // Whatever else follows a calendar makes the file no iCalendar file.
    EXPECT_THROW(ParseCalendar(one + "BEGIN:VCARD\r\nEND:VCARD\r\n", "cat.ics"), ECalendarError);
    // A property outside any component is refused just like a foreign component.
    EXPECT_THROW(ParseCalendar(one + "SUMMARY:stray\r\n", "cat.ics"), ECalendarError);
}

// The command line, on the data file in the scratch directory.
class CalendarCommand : public ICalendarTest {
protected:
    // Runs one command as the program would, with its name added in front, and returns the exit
    // code. The arguments are taken by value so the name can be inserted into the copy.
    int run(std::vector<const char*> args)
    {
        args.insert(args.begin(), "quorvel");
        // Both streams are emptied first, so after each run they hold that run's output alone and
        // can be compared whole.
        out_.str({});
        err_.str({});
        // The result is empty when the arguments are no calendar command, which the caller here
        // treats as a failure; -1 matches none of the exit codes the tests expect. The callback
        // stands for taking the lock: it returns whether the lock was obtained and writes its own
        // message when it was not.
        const auto code = Quorvdat::RunCalendarCommand(int(args.size()), args.data(), out_, err_, ".Quorvdat.Dat.lock",
                                                       [this] {
                                                           // The lock says why it is refused.
                                                           if (locked_)
                                                               err_ << "quorvel: held\n";
                                                           return !locked_;
                                                       });
        EXPECT_TRUE(code.has_value());
        return code.value_or(-1);
    }
    std::ostringstream out_, err_;
    bool locked_ = false;   // another Quorvel holds the data file
};

TEST_F(CalendarCommand, ExportImportedIntoItsOwnFileChangesNothingAndIntoAnotherGivesItsReminders)
{
    WriteDataFile(everyRule());
    ASSERT_EQ(run({"--export-ics", "all.ics"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "Exported 14 reminders to all.ics\n");
    // Read after the export, because an export may save identities first; the bytes from before it
    // would then be the wrong thing to compare with.
    const std::string bytes = ReadFile(DataFileName);
    const auto exported = ReadDataFile();

    // Twice, as a user may: the file stays byte for byte.
    for (int i = 0; i < 2; ++i) {
        out_.str("");
        ASSERT_EQ(run({"--import-ics", "all.ics"}), 0) << err_.str();
        // The events are recognised as the reminders they came from, so none is added a second
        // time, and with nothing to update the file does not change either.
        EXPECT_EQ(out_.str(), "Imported all.ics: 0 added, 0 updated, 14 unchanged, 0 made one-time, 0 skipped\n");
        EXPECT_EQ(ReadFile(DataFileName), bytes);
    }

    // Into a file that lacks them: the same reminders, each with its own identity.
    fs::remove(DataFileName);
    const FreshProgramData startedAnew;
    out_.str("");
    ASSERT_EQ(run({"--import-ics", "all.ics"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "Imported all.ics: 14 added, 0 updated, 0 unchanged, 0 made one-time, 0 skipped\n");
    const auto records = ReadDataFile();
    ASSERT_EQ(records.size(), 14u);
    for (std::size_t i = 0; i < 14; ++i) {
        // The expected records are built anew, independent of anything the export or import did to
        // the table.
        expectSameReminder(records[i], everyRule()[i]);
        // The identity comes back from the UID in the calendar. A later import of the same file
        // can therefore recognise these reminders again.
        EXPECT_EQ(IdentityOf(records[i]), IdentityOf(exported[i]));
    }
}

// The event of this SUMMARY in an unfolded calendar text, to be rewritten in place.
std::string& replaceIn(std::string& text, const std::string& summary, const std::string& from, const std::string& to)
{
    // Finds the event from its summary, which must be in the text, and goes back to its BEGIN
    // line, so that an edit reaches properties written before the summary as well. The text must
    // be unfolded already, or a long line would not match.
    const std::size_t event = text.rfind("BEGIN:VEVENT", text.find("\r\nSUMMARY:" + summary + "\r\n"));
    const std::size_t at = text.find(from, event);
    // Keeps the match within the event. END:VEVENT itself may be the text to replace, so its
    // position is allowed. A text that is missing gives npos, which is larger than any position
    // and fails here too.
    EXPECT_LE(at, text.find("END:VEVENT", event)) << from;
    // The expectation above does not stop the function, and replace would throw if it were given
    // npos.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(CalendarCommand, EditsMadeInAnotherCalendarWinWhereTheyAreMade)
{
    // Each record has its part: Bins gets a new rule, limit, alarm and category, Rent gets a new
    // name, and Anna stays untouched with a short start date. Rent runs from the 31st, so its
    // event lists dates instead of carrying a rule.
    WriteDataFile({MakeRecord({.text = "Bins", .start = "01/16/2025", .end = "12/31/9999", .frequency = frWeekly}),
                   MakeRecord({.text = "Rent", .start = "01/31/2025", .end = "12/31/2027", .frequency = frMonthly,
                               .type = rtMoneyReminder, .noticeDays = 3}),
                   MakeRecord({.text = "Anna", .start = "3/15/2025", .end = "12/31/9999", .frequency = frSemiAnnually,
                               .type = rtEventNotice, .noticeDays = 7})});
    ASSERT_EQ(run({"--export-ics", "mine.ics"}), 0) << err_.str();
    const auto before = ReadDataFile();

    // As another calendar writes it back: lines unfolded and folded anew, one listed date a
    // line, its own properties added, and what the user changed there.
    std::string text = ReadFile("mine.ics");
    // Joins folded lines by removing the CRLF and the one blank behind it. Searching from the
    // start each time is enough, since every pass removes one fold.
    for (std::size_t at; (at = text.find("\r\n ")) != std::string::npos;)
        text.erase(at, 3);
    replaceIn(text, "Bins", "RRULE:FREQ=WEEKLY", "RRULE:FREQ=MONTHLY;UNTIL=20251231");
    replaceIn(text, "Bins", "CATEGORIES:Event Reminder", "CATEGORIES:Money Reminder");
    // The alarm is inserted by replacing the end of the event with the alarm followed by that same
    // end.
    replaceIn(text, "Bins", "END:VEVENT",
              "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P7D\r\nDESCRIPTION:Bins\r\nEND:VALARM\r\nEND:VEVENT");
    replaceIn(text, "Rent", "SUMMARY:Rent", "SUMMARY:Pay rent");
    // From here on the event has to be looked up under its new summary. The added end date is the
    // day after the start, January 31, so the event still lasts one day and brings no message.
    replaceIn(text, "Pay rent", "DTSTAMP:", "SEQUENCE:1\r\nLAST-MODIFIED:20250301T100000Z\r\nDTEND;VALUE=DATE:20250201\r\n"
                                          "X-MOZ-GENERATION:2\r\nDTSTAMP:");
    // Puts each listed date on an RDATE line of its own. Only the comma is replaced and the digits
    // behind it remain; the loop ends because each pass uses up one comma before a date.
    for (std::size_t at; (at = text.find(",20")) != std::string::npos;)
        text.replace(at, 1, "\r\nRDATE;VALUE=DATE:");
    // An event with a UID that this program did not write, which has to be added and not matched
    // to one of the three reminders.
    text.insert(text.rfind("END:VCALENDAR"), "BEGIN:VEVENT\r\nUID:elsewhere-1\r\nDTSTART;VALUE=DATE:20250704\r\n"
                                             "SUMMARY:Picnic\r\nEND:VEVENT\r\n");
    WriteFile("theirs.ics", text);

    out_.str("");
    ASSERT_EQ(run({"--import-ics", "theirs.ics"}), 0) << err_.str();
    // Picnic is added, Bins and Rent are updated, and Anna is unchanged.
    EXPECT_EQ(out_.str(), "Imported theirs.ics: 1 added, 2 updated, 1 unchanged, 0 made one-time, 0 skipped\n");
    const auto after = ReadDataFile();
    ASSERT_EQ(after.size(), 4u);
    // The rule, the end date, the alarm and the category as the other calendar has them now.
    EXPECT_EQ(after[0].Frequency, frMonthly);
    EXPECT_EQ(after[0].EndDate.view(), "12/31/2025");
    EXPECT_EQ(after[0].NoticeDays, 7);
    EXPECT_EQ(after[0].ReminderType, rtMoneyReminder);
    // Renamed there; its dates, which no recurrence rule holds, are still what Quorvel wrote.
    TReminderRec renamed = before[1];
    // The expected record is the old one with nothing but the text replaced, so a date, limit or
    // notice lost on the way would show up.
    renamed.ReminderText = "Pay rent";
    expectSameReminder(after[1], renamed);
    EXPECT_EQ(IdentityOf(after[1]), IdentityOf(before[1]));
    // Untouched, down to its date's short form.
    EXPECT_EQ(RecordBytes({after[2]}), RecordBytes({before[2]}));
    // The new reminder comes after the existing ones, whose places are kept.
    EXPECT_EQ(after[3].ReminderText.view(), "Picnic");

    const std::string bytes = ReadFile(DataFileName);
    out_.str("");
    // The same file once more: the edits are already in and Picnic is recognised too, although its
    // UID came from elsewhere. All 4 are unchanged and nothing is written.
    ASSERT_EQ(run({"--import-ics", "theirs.ics"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "Imported theirs.ics: 0 added, 0 updated, 4 unchanged, 0 made one-time, 0 skipped\n");
    EXPECT_EQ(ReadFile(DataFileName), bytes);
}

TEST_F(CalendarCommand, ExportToStandardOutput)
{
    WriteDataFile({MakeRecord({.text = "One"})});
    ASSERT_EQ(run({"--export-ics", "-"}), 0);
    EXPECT_EQ(out_.str().rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
    EXPECT_NE(out_.str().find("SUMMARY:One\r\n"), std::string::npos);
    // The calendar takes up standard output, so the message has to go to the error stream, or it
    // would end up in the calendar. One reminder is named in the singular.
    EXPECT_EQ(err_.str(), "Exported 1 reminder to standard output\n");
}

TEST_F(CalendarCommand, CalendarWithoutEventsSaysSoAndMakesNoDataFile)
{
    WriteFile("empty.ics", calendarOf(""));
    // A calendar without events counts as a success with exit code 0, but must not leave a new,
    // empty data file behind.
    ASSERT_EQ(run({"--import-ics", "empty.ics"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "empty.ics holds no events; nothing was imported\n");
    EXPECT_FALSE(std::filesystem::exists(DataFileName));
}

TEST_F(CalendarCommand, ImportIntoNoDataFileCreatesIt)
{
    // The data file does not exist yet. For an import that is no error, in contrast to an export,
    // which has nothing to write without it.
    WriteFile("one.ics", calendarOf(event("DTSTART;VALUE=DATE:20250704\r\n")));
    ASSERT_EQ(run({"--import-ics", "one.ics"}), 0) << err_.str();
    const auto records = ReadDataFile();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].StartDate.view(), "07/04/2025");
}

TEST_F(CalendarCommand, BadInputChangesNothingAndSaysSoInOneLine)
{
    const std::vector<TReminderRec> saved = {MakeRecord({.text = "Keep me"}), MakeRecord({.text = "Me too"})};
    WriteDataFile(saved);
    // The bytes before the first attempt; they are compared after every case, so an attempt that
    // changes the file fails at the case that did it.
    const std::string before = ReadFile(DataFileName);
    WriteFile("empty.ics", "");
    WriteFile("text.ics", "Dear diary,\n");
    // The length is given because the text holds a NUL, at which a plain literal would end: 15
    // characters for BEGIN:VCALENDAR and 3 bytes behind it make 18.
    WriteFile("binary.ics", std::string("BEGIN:VCALENDAR\0\x01\x02", 18));
    WriteFile("vcard.ics", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nEND:VCARD\r\n");
    std::string many;
    // Makes 999 events against a table that holds 1000 reminders and has 2 already. That is one
    // more than the 998 places left, and none of them may be imported.
    for (int i = 0; i < MaxReminders - 1; ++i)   // each an event of its own
        many += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "\r\nSUMMARY:Event\r\nDTSTART;VALUE=DATE:20250704\r\nEND:VEVENT\r\n";
    WriteFile("toomany.ics", calendarOf(many));
    std::filesystem::create_directory("folder.ics");

    const std::pair<const char*, const char*> cases[] = {
        {"missing.ics", "quorvel: Cannot read missing.ics: File not found\n"},
        {"empty.ics", "quorvel: empty.ics is empty\n"},
        {"text.ics", "quorvel: text.ics is not an iCalendar file\n"},
        {"binary.ics", "quorvel: binary.ics is not an iCalendar file\n"},
        {"vcard.ics", "quorvel: vcard.ics is not an iCalendar file\n"},
        {"folder.ics", "quorvel: Cannot read folder.ics: it is not a file\n"},
        {"toomany.ics", "quorvel: toomany.ics holds 999 new reminders, but the table has room for only 998 more; "
                        "nothing was imported\n"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        // The whole error stream is compared, which fixes both the wording and that it is a single
        // line. Nothing may appear on standard output.
        EXPECT_EQ(run({"--import-ics", file}), 1);
        EXPECT_EQ(err_.str(), message);
        EXPECT_EQ(out_.str(), "");
        EXPECT_EQ(ReadFile(DataFileName), before);
    }
    // A missing name and an empty one are treated alike.
    for (const auto& args : {std::vector<const char*>{"--import-ics"}, std::vector<const char*>{"--import-ics", ""}}) {
        EXPECT_EQ(run(args), 1);
        EXPECT_EQ(err_.str(), "quorvel: --import-ics needs a file name\n");
    }
}

TEST_F(CalendarCommand, DataFileHeldByAnotherQuorvelIsLeftAlone)
{
    WriteDataFile({MakeRecord({.text = "Keep me"})});
    const std::string before = ReadFile(DataFileName);
    WriteFile("one.ics", calendarOf(event("DTSTART;VALUE=DATE:20250704\r\n")));
    // The callback now refuses the lock and writes its message. The command must end with 1 and
    // add nothing of its own to that message.
    locked_ = true;
    for (const char* option : {"--import-ics", "--export-ics"}) {
        EXPECT_EQ(run({option, "one.ics"}), 1);
        EXPECT_EQ(err_.str(), "quorvel: held\n");
        EXPECT_EQ(out_.str(), "");
    }
    EXPECT_EQ(ReadFile(DataFileName), before);
    // The same name was given as the target of the export, so its contents show that the export
    // did not start writing.
    EXPECT_EQ(ReadFile("one.ics"), calendarOf(event("DTSTART;VALUE=DATE:20250704\r\n")));
}

TEST_F(CalendarCommand, FailedSaveOrUnreadableDataFileChangesNothing)
{
    WriteDataFile({MakeRecord({.text = "Keep me"})});
    const std::string before = ReadFile(DataFileName);
    WriteFile("one.ics", calendarOf(event("DTSTART;VALUE=DATE:20250704\r\n")));

    ::chmod(DataFileName.c_str(), 0444);
    EXPECT_EQ(run({"--import-ics", "one.ics"}), 1);
    EXPECT_EQ(err_.str(), "quorvel: Quorvdat.Dat: File access denied\n");
    EXPECT_EQ(ReadFile(DataFileName), before);
    // The reminder that was taken in must be gone from the table in memory as well, or a later
    // save would write it after all.
    EXPECT_EQ(RecCount, 1);

    ::chmod(DataFileName.c_str(), 0644);
    // Writing needs the permission restored just above. The 9 extra bytes are no whole record, so
    // the loading itself has to fail before anything is imported.
    WriteFile(DataFileName, before + "cut short");
    EXPECT_EQ(run({"--import-ics", "one.ics"}), 1);
    EXPECT_EQ(err_.str(), "quorvel: Quorvdat.Dat: Read beyond end of file\n");
    EXPECT_EQ(ReadFile(DataFileName), before + "cut short");
    EXPECT_EQ(run({"--export-ics", "out.ics"}), 1);
    // A failed export must not leave an empty or partial calendar under the name the user gave.
    EXPECT_FALSE(std::filesystem::exists("out.ics"));
}

TEST_F(ICalendarTest, DataFileChangedMeanwhileIsLeftAsTheOtherProgramWroteIt)
{
    WriteDataFile({MakeRecord({.text = "Mine"})});
    LoadReminders();
    const std::string theirs = RecordBytes({MakeRecord({.text = "Theirs"}), MakeRecord({.text = "Also theirs"})});
    // Happens between the loading and the import, as if another program had saved in the meantime.
    // A save made from the loaded table would overwrite these two records.
    WriteFile(DataFileName, theirs);
    WriteFile("one.ics", calendarOf(event("DTSTART;VALUE=DATE:20250704\r\n")));

    EXPECT_THROW(ImportCalendarFile("one.ics"), EDataFileChanged);
    EXPECT_EQ(ReadFile(DataFileName), theirs);
    // After the refusal the table holds what is on the disk now, not the reminders loaded earlier.
    // The slots count from 1, so the second record is at index 2.
    ASSERT_EQ(RecCount, 2);
    EXPECT_EQ(Reminders[2].ReminderText.view(), "Also theirs");
}

TEST_F(CalendarCommand, ExportNeedsADataFileAndAPlaceToWrite)
{
    // Nothing has written a data file yet at this point, and the message names that file rather
    // than the target.
    EXPECT_EQ(run({"--export-ics", "out.ics"}), 1);
    EXPECT_EQ(err_.str(), "quorvel: Quorvdat.Dat: File not found\n");
    WriteDataFile({MakeRecord({.text = "One"})});
    // The data file is there now, so the failure comes from the target, whose directory is
    // missing.
    EXPECT_EQ(run({"--export-ics", "no/such/dir/out.ics"}), 1);
    EXPECT_EQ(err_.str(), "quorvel: no/such/dir/out.ics: File not found\n");
    for (const auto& args : {std::vector<const char*>{"--export-ics"}, std::vector<const char*>{"--export-ics", ""}}) {
        EXPECT_EQ(run(args), 1);
        EXPECT_EQ(err_.str(), "quorvel: --export-ics needs a file name (- for standard output)\n");
    }
}

TEST_F(CalendarCommand, OtherArgumentsAreLeftToStartUp)
{
    // These lists carry the program's name themselves, because the command is called directly and
    // not through run. An option behind -- is an ordinary argument and must not start an export.
    for (const std::vector<const char*>& args : {std::vector<const char*>{"quorvel"}, {"quorvel", "C"},
                                                 {"quorvel", "--", "--export-ics", "x"}}) {
        std::ostringstream out, err;
        // An empty result tells the caller to go on with its normal start. The lock must not be
        // asked for on the way, which the callback turns into a failure.
        EXPECT_FALSE(Quorvdat::RunCalendarCommand(int(args.size()), args.data(), out, err, ".Quorvdat.Dat.lock", [] {
                         ADD_FAILURE() << "took the lock";
                         return true;
                     }).has_value());
    }
}

} // namespace
