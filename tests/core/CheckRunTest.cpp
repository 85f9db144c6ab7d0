// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/CheckRun.h"
#include "Common/DateText.h"
#include "Common/DueReminders.h"
#include "Common/Errors.h"
#include "Common/NextOccurrence.h"
#include "Common/ReminderTable.h"
#include "Common/SharedState.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Common;
using TestSupport::MakeRecord;
using TestSupport::RecordFields;

namespace {

// A Wednesday.
const Date TestToday = MakeDate(2025, 1, 15);

constexpr std::uint8_t Ack = crAcknowledge, Print = crPrint, Edit = crEdit, Ignore = crIgnore, Stop = crStop;

// Plays the user: answers each dialog from a script and writes down what the run showed.
// A showing beyond the script fails the test and stops the run, so a run that would go on
// for ever cannot hang the suite.
class ScriptedUser : public CheckRunUi {
public:
    std::deque<std::uint8_t> choices;   // CurResult for each showing, in order
    // Answers are taken from the front. Leftover ones are not reported, unlike leftover choices in
    // the Scenarios test, so a row's events must show how often the question came.
    std::deque<bool> answers;           // the expiry questions' answers; No when none is left
    std::vector<std::string> events;
    std::vector<std::string> questions;
    // Runs after the showing has been written to events and before CurResult is set. A change made
    // here therefore shows only in later events, and a CurResult set here is overwritten by the
    // script.
    std::function<void()> onShow;       // what the user does in the dialog besides pressing a button

    bool AskYesNo(const std::string& text) override
    {
        questions.push_back(text);
        const bool yes = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        events.push_back(std::string("ask ") + (yes ? "yes" : "no"));
        return yes;
    }
    void ShowInformation(const std::string& text) override { events.push_back("info " + text); }
    // The call has no parameters: the run must have set CurRec, DueDate and NextDate before it.
    // Age counts from NextDate, the first day of the notice window, and not from the due date: a
    // reminder for 01/15 with 3 days of notice has NextDate 01/12, so on 01/15 its age is 3.
    void ShowCurrentReminder() override
    {
        const auto age = (Today() - NextDate).count();
        events.push_back("show " + std::to_string(CurRec) + " due " + FormatDateText(DueDate) + " age "
                         + std::to_string(age));
        if (choices.empty()) {
            ADD_FAILURE() << "shown more often than the script allows: " << events.back();
            CurResult = Stop;
            return;
        }
        if (onShow)
            onShow();
        CurResult = choices.front();
        choices.pop_front();
    }
    void ShowReminderList() override { events.push_back("list"); }
};

// Pins today to TestToday and clears CurResult, because both are shared state that a former test
// may have changed. TearDown removes the pinned date again. Tests that need a data file write it
// themselves under DataFileName; the others work on the table alone until something saves.
class CheckRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTodayForTesting(TestToday);
        CurResult = 0;
    }
    void TearDown() override { SetTodayForTesting(std::nullopt); }

    // Each slot as "StartDate", with " deleted" when it is marked.
    static std::vector<std::string> slots()
    {
        std::vector<std::string> out;
        // Slots count from 1 to RecCount. Deleted ones are listed too, since a deletion only marks
        // the slot and the table keeps it until the records are written out and read again.
        for (int i = 1; i <= RecCount; ++i)
            out.push_back(Reminders[i].StartDate.str() + (Reminders[i].isDeleted() ? " deleted" : ""));
        return out;
    }

    TestSupport::ScratchDirectory scratch;
    TestSupport::FreshProgramData programData;
};

// By default a daily event reminder with interval 1 and no notice, so its window opens on the
// start date itself. The end date keeps the RecordFields default, which the scenarios rely on not
// having passed.
RecordFields due(const char* start, std::uint8_t frequency = frDaily, std::uint8_t type = rtEventReminder,
               std::int32_t noticeDays = 0, std::int32_t freqInt = 1)
{
    RecordFields s;
    s.start = start;
    s.frequency = frequency;
    s.type = type;
    s.noticeDays = noticeDays;
    s.freqInt = freqInt;
    return s;
}

RecordFields ending(const char* start, const char* end)
{
    RecordFields s = due(start);
    s.end = end;
    return s;
}

RecordFields deleted(const char* start)
{
    RecordFields s = due(start);
    s.deleted = 1;
    return s;
}

// Carries the "info " prefix that ScriptedUser adds. The run ends with this message when it has
// shown no reminder; an expiry question alone does not count as a showing.
const std::string NoneMessage = "info There are no current reminders.";

// One complete run: the table before it, the user's script, and the exact events and slots
// expected from it. Choices must match the number of showings: one too few fails in ScriptedUser,
// one too many fails at the end of the Scenarios test.
struct Scenario {
    const char* proves;
    std::vector<RecordFields> records;
    std::vector<std::uint8_t> choices;
    std::vector<bool> answers;
    std::vector<std::string> events;
    std::vector<std::string> after;   // the slots when the run has returned
};

// Two tests use each row, the second one ignoring its choices and answers. A window opens at the
// date minus the notice: 01/18 with 3 days opens on 01/15 and is shown, with 2 days it opens on
// 01/16 and is not. Acknowledging moves an event reminder one step from its own date, 01/12 to
// 01/13, but a daily task on from today, to 01/16. An event notice whose window opened before
// today is moved on before it is shown: weekly 01/18 with 5 days opened on 01/13, so it becomes
// 01/25.
const std::vector<Scenario> scenarios = {
    {"empty table", {}, {}, {}, {NoneMessage}, {}},
    {"deleted, not yet due and expired reminders are not shown",
     {deleted("01/15/2025"), due("01/18/2025", frDaily, rtEventReminder, 2), ending("01/10/2025", "01/14/2025")},
     {}, {false},
     {"ask no", NoneMessage},
     {"01/15/2025 deleted", "01/18/2025", "01/10/2025"}},
    {"due today", {due("01/15/2025")}, {Ignore}, {}, {"show 1 due 01/15/2025 age 0"}, {"01/15/2025"}},
    {"due in 3 days with 3 days of notice", {due("01/18/2025", frDaily, rtEventReminder, 3)}, {Ignore}, {},
     {"show 1 due 01/18/2025 age 0"}, {"01/18/2025"}},
    {"due in 3 days with 2 days of notice", {due("01/18/2025", frDaily, rtEventReminder, 2)}, {}, {},
     {NoneMessage}, {"01/18/2025"}},
    {"due today with 3 days of notice shows age 3", {due("01/15/2025", frDaily, rtEventReminder, 3)}, {Ignore},
     {}, {"show 1 due 01/15/2025 age 3"}, {"01/15/2025"}},
    {"negative notice opens the window after the date", {due("01/13/2025", frDaily, rtEventReminder, -3)}, {},
     {}, {NoneMessage}, {"01/13/2025"}},
    {"largest notice does not overflow", {due("01/15/2025", frDaily, rtEventReminder, INT_MAX)}, {Ignore}, {},
     {"show 1 due 01/15/2025 age 2147483647"}, {"01/15/2025"}},
    {"most negative notice does not overflow", {due("01/15/2025", frDaily, rtEventReminder, INT_MIN)}, {}, {},
     {NoneMessage}, {"01/15/2025"}},
    {"end date today is not expired", {ending("01/15/2025", "01/15/2025")}, {Ignore}, {},
     {"show 1 due 01/15/2025 age 0"}, {"01/15/2025"}},
    {"end date yesterday, Yes deletes", {ending("01/10/2025", "01/14/2025")}, {}, {true},
     {"ask yes", NoneMessage}, {"01/10/2025 deleted"}},
    {"end date yesterday, No keeps it unshown", {ending("01/10/2025", "01/14/2025")}, {}, {false},
     {"ask no", NoneMessage}, {"01/10/2025"}},
    {"event reminder three occurrences behind is shown four times",
     {due("01/12/2025")}, {Ack, Ack, Ack, Ack}, {},
     {"show 1 due 01/12/2025 age 3", "list", "show 1 due 01/13/2025 age 2", "list", "show 1 due 01/14/2025 age 1",
      "list", "show 1 due 01/15/2025 age 0", "list"},
     {"01/16/2025"}},
    {"task moves on from today", {due("01/12/2025", frDaily, rtTaskReminder)}, {Ack}, {},
     {"show 1 due 01/12/2025 age 3", "list"}, {"01/16/2025"}},
    {"an acknowledged task goes on to the next slot, even while it stays inside its window",
     {due("01/12/2025", frDaily, rtTaskReminder, 1), due("01/15/2025", frWeekly, rtTaskReminder, 7)}, {Ack, Ack},
     {},
     {"show 1 due 01/12/2025 age 4", "list", "show 2 due 01/15/2025 age 7", "list"},
     {"01/16/2025", "01/22/2025"}},
    {"event notice weekly from yesterday waits unshown", {due("01/14/2025", frWeekly, rtEventNotice)}, {}, {},
     {NoneMessage}, {"01/21/2025"}},
    {"event notice daily from 3 days ago is moved to today and shown",
     {due("01/12/2025", frDaily, rtEventNotice)}, {Ignore}, {},
     {"show 1 due 01/15/2025 age 0"}, {"01/15/2025"}},
    {"event notice on the first day of its window is shown unmoved",
     {due("01/18/2025", frWeekly, rtEventNotice, 3)}, {Ignore}, {},
     {"show 1 due 01/18/2025 age 0"}, {"01/18/2025"}},
    {"event notice whose window opened 2 days ago moves on", {due("01/18/2025", frWeekly, rtEventNotice, 5)}, {},
     {}, {NoneMessage}, {"01/25/2025"}},
    {"one time event notice passed is finished unshown", {due("01/10/2025", frOneTime, rtEventNotice)}, {}, {},
     {NoneMessage}, {"01/10/2025 deleted"}},
    {"event notice past its end date during the catch-up", {[] {
         // Built in place because due and ending cannot set both a weekly frequency and an end
         // date. The end, 01/16, has not passed on 01/15, so no question is asked; the catch-up
         // then moves 01/10 to 01/17, beyond the end, and the reminder is marked deleted without
         // being shown.
         RecordFields s = due("01/10/2025", frWeekly, rtEventNotice);
         s.end = "01/16/2025";
         return s;
     }()},
     {}, {}, {NoneMessage}, {"01/17/2025 deleted"}},
    {"catch-up on a weekday search with no day chosen", {due("01/10/2025", frNTimesPerWeek, rtEventNotice)},
     {Ignore}, {}, {"show 1 due 01/10/2025 age 5"}, {"01/10/2025"}},
    {"catch-up on an interval of 0", {due("01/10/2025", frEveryNDays, rtEventNotice, 0, 0)}, {Ack, Ignore}, {},
     {"show 1 due 01/10/2025 age 5", "list", "show 1 due 01/10/2025 age 5"}, {"01/10/2025"}},
    {"catch-up on a negative interval", {due("01/10/2025", frEveryNWeeks, rtEventNotice, 0, -1)}, {Ignore}, {},
     {"show 1 due 01/03/2025 age 12"}, {"01/03/2025"}},
    {"ignore goes on to the next slot", {due("01/15/2025"), due("01/14/2025")}, {Ignore, Ignore}, {},
     {"show 1 due 01/15/2025 age 0", "show 2 due 01/14/2025 age 1"}, {"01/15/2025", "01/14/2025"}},
    {"stop on the first dialog ends the run without the closing box", {due("01/15/2025"), due("01/15/2025")},
     {Stop}, {}, {"show 1 due 01/15/2025 age 0"}, {"01/15/2025", "01/15/2025"}},
    {"two due reminders in slot order",
     {due("02/01/2025"), due("01/15/2025"), due("03/01/2025"), deleted("01/15/2025"), due("01/13/2025")},
     {Ignore, Ignore}, {},
     {"show 2 due 01/15/2025 age 0", "show 5 due 01/13/2025 age 2"},
     {"02/01/2025", "01/15/2025", "03/01/2025", "01/15/2025 deleted", "01/13/2025"}},
    {"print, edit and unknown outcomes look at the slot again", {due("01/15/2025")}, {Print, Edit, 0, 9, Ignore},
     {},
     {"show 1 due 01/15/2025 age 0", "show 1 due 01/15/2025 age 0", "show 1 due 01/15/2025 age 0",
      "show 1 due 01/15/2025 age 0", "show 1 due 01/15/2025 age 0"},
     {"01/15/2025"}},
    {"acknowledging a one time reminder finishes it", {due("01/15/2025", frOneTime), due("01/20/2025")}, {Ack}, {},
     {"show 1 due 01/15/2025 age 0", "list"}, {"01/15/2025 deleted", "01/20/2025"}},
    {"expiry questions and showings in one run",
     {ending("01/01/2025", "01/10/2025"), due("01/15/2025", frMonthly), ending("01/02/2025", "01/03/2025")},
     {Ack}, {true, false},
     {"ask yes", "show 2 due 01/15/2025 age 0", "list", "ask no"},
     {"01/01/2025 deleted", "02/15/2025", "01/02/2025"}},
};

// Plays each row in the same process and program data, so the date, the table and CurResult are
// set afresh on every pass; otherwise the outcome of one row could steer the next.
TEST_F(CheckRun, Scenarios)
{
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.proves);
        SetTodayForTesting(TestToday);
        std::vector<TReminderRec> records;
        for (const RecordFields& fields : s.records)
            records.push_back(MakeRecord(fields));
        TestSupport::FillTable(records);
        CurResult = 0;
        ScriptedUser user;
        user.choices.assign(s.choices.begin(), s.choices.end());
        user.answers.assign(s.answers.begin(), s.answers.end());

        CheckReminders(user);

        EXPECT_EQ(user.events, s.events);
        EXPECT_EQ(slots(), s.after);
        // Catches a run that stopped early. The opposite case, more showings than choices, is
        // already reported by ShowCurrentReminder.
        EXPECT_TRUE(user.choices.empty()) << "the run ended before the script";
    }
}

// What is due is the run's own decision: on every scenario's table, the reminders a user who
// ignores each one and keeps each expired one is shown and asked about are exactly the due
// ones, with the dates the run names, and working them out moves nothing.
TEST_F(CheckRun, DueRemindersAreWhatARunWouldBringBeforeTheUser)
{
    // The due list is worked out first, on the untouched table, because the run that follows moves
    // event notices and would change what there is to compare.
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.proves);
        std::vector<TReminderRec> records;
        for (const RecordFields& fields : s.records)
            records.push_back(MakeRecord(fields));
        TestSupport::FillTable(records);

        std::vector<std::string> named;
        // An expired reminder is named by its date only, since the question put to the user does
        // not mention the slot.
        for (const DueReminder& d : DueReminders(UsedSlots(), TestToday))
            named.push_back(d.attention == Attention::Expired ? "ask " + FormatDateText(d.date)
                                                              : "show " + std::to_string(d.slot) + " " + FormatDateText(d.date));
        // Compares the used slots as raw bytes, so a change to any stored field shows, not just
        // one to the date.
        EXPECT_EQ(TestSupport::RecordBytes({Reminders.data(), Reminders.data() + RecCount}),
                  TestSupport::RecordBytes(records));

        ScriptedUser user;
        // One Ignore per record is enough, as an ignored reminder is not shown again. With no
        // answers set, each expiry question gets a No, so nothing is deleted.
        user.choices.assign(records.size(), Ignore);
        CheckReminders(user);
        std::vector<std::string> brought;
        // The "ask" events hold only the answer, so the date comes from the question's text; asked
        // counts those events to keep both lists in step.
        for (std::size_t i = 0, asked = 0; i < user.events.size(); ++i) {
            const std::string& e = user.events[i];
            // In "show 2 due 01/15/2025 age 0" the " due" is found at 6, so the slot is the one
            // character from 5 and the date the ten from 11; a slot of two digits shifts both. In
            // the question, "Reminder for " takes 13 characters, so the date starts at 13.
            if (e.starts_with("show "))   // "show 2 due 01/15/2025 age 0"
                brought.push_back("show " + e.substr(5, e.find(" due") - 5) + " " + e.substr(e.find(" due") + 5, 10));
            else if (e.starts_with("ask "))   // "Reminder for 01/10/2025:..."
                brought.push_back("ask " + user.questions[asked++].substr(13, 10));
        }
        EXPECT_EQ(named, brought);
    }
}

// An expired reminder with no scripted answer is asked about once and kept, which leaves exactly
// one question to compare character by character.
TEST_F(CheckRun, ExpiryQuestionText)
{
    struct Case {
        const char* proves;
        std::string notes;
        std::string notesPiece;
    };
    const std::string long254(254, 'n');
    // The notes and the two breaks after them share 255 characters, and whatever goes beyond is
    // cut from the end: 253 + 2 just fits, 254 leaves room for one break, 255 for none. The fixed
    // sentence that follows is not affected by the cut.
    const Case cases[] = {
        {"notes with two lines", "First\r\nSecond", "First\r\nSecond\r\r"},
        {"no notes", "", "\r\r"},
        {"253 characters keep both breaks", std::string(253, 'n'), std::string(253, 'n') + "\r\r"},
        {"254 characters keep one break", long254, long254 + "\r"},
        {"255 characters keep none", std::string(255, 'n'), std::string(255, 'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proves);
        // The start is given without leading zeros on purpose: the question must show it as
        // 03/07/2024, formatted anew and not copied from the record.
        RecordFields fields = ending("3/7/2024", "01/14/2025");
        fields.text = "Renew the passport";
        fields.notes = c.notes;
        TestSupport::FillTable({MakeRecord(fields)});
        ScriptedUser user;
        CheckReminders(user);
        ASSERT_EQ(user.questions.size(), 1u);
        EXPECT_EQ(user.questions[0], "Reminder for 03/07/2024:\r\rRenew the passport\r" + c.notesPiece
                                         + "This reminder is past its end date. "
                                           "Do you wish to delete this reminder at this time?");
    }
}

// A No leaves no mark on the record, so the next run asks once more. Each pass has its own user,
// which makes the expected count 1 per run and not a running total.
TEST_F(CheckRun, ExpiredReminderIsAskedAgainNextRun)
{
    TestSupport::FillTable({MakeRecord(ending("01/10/2025", "01/14/2025"))});
    for (int run = 0; run < 2; ++run) {
        ScriptedUser user;
        user.answers = {false};
        CheckReminders(user);
        EXPECT_EQ(user.questions.size(), 1u);
    }
    EXPECT_FALSE(Reminders[1].isDeleted());
}

// Acknowledge saves at once; expiry deletions and catch-up moves only ride along with a save.
TEST_F(CheckRun, WhatReachesTheFile)
{
    const std::vector<TReminderRec> original = {
        MakeRecord(ending("01/10/2025", "01/14/2025")),       // expired, user says Yes
        MakeRecord(due("01/14/2025", frWeekly, rtEventNotice)),  // caught up to 01/21
        MakeRecord(due("01/15/2025")),                        // due today, acknowledged
        MakeRecord(due("01/15/2025")),                        // due today, ignored
    };
    TestSupport::FillTable(original);
    // The file and the table start out with the same records, so a later difference between them
    // comes from the run.
    TestSupport::WriteDataFile(original);

    // Reads the file from disk on each call, so it reports what has been saved and not what the
    // table holds.
    auto fileDates = [] {
        std::vector<std::string> dates;
        for (const TReminderRec& r : TestSupport::ReadDataFile())
            dates.push_back(r.StartDate.str());
        return dates;
    };
    std::vector<std::vector<std::string>> seenAtShowings;
    ScriptedUser user;
    user.answers = {true};
    user.choices = {Ack, Ignore};
    // Samples the file while a dialog is open, before its button takes effect. The save caused by
    // the first Ack therefore appears only in the second sample.
    user.onShow = [&] { seenAtShowings.push_back(fileDates()); };

    CheckReminders(user);

    // At the first showing, slot 1 is already marked deleted and slot 2 already moved to 01/21,
    // but only in the table.
    const std::vector<std::string> untouched = {"01/10/2025", "01/14/2025", "01/15/2025", "01/15/2025"};
    // Saving leaves out the deleted record, so three dates remain: the caught-up 01/21, the
    // acknowledged 01/16 and the 01/15 still waiting.
    const std::vector<std::string> afterAck = {"01/21/2025", "01/16/2025", "01/15/2025"};
    EXPECT_EQ(seenAtShowings, (std::vector<std::vector<std::string>>{untouched, afterAck}));
    // Ignoring the last reminder changes nothing, so the file stays as the Ack left it.
    EXPECT_EQ(fileDates(), afterAck);
}

// Slot 1 is deleted on a Yes and slot 2 moves a week to 01/21, whose window is not open yet. No
// dialog appears, so there is no acknowledgement to save the table, and the file must keep its
// bytes.
TEST_F(CheckRun, ChangesWithoutASaveStayInTheTableOnly)
{
    const std::vector<TReminderRec> original = {
        MakeRecord(ending("01/10/2025", "01/14/2025")),
        MakeRecord(due("01/14/2025", frWeekly, rtEventNotice)),
    };
    TestSupport::FillTable(original);
    TestSupport::WriteDataFile(original);
    const std::string before = TestSupport::ReadFile(DataFileName);
    ScriptedUser user;
    user.answers = {true};
    CheckReminders(user);
    EXPECT_EQ(slots(), (std::vector<std::string>{"01/10/2025 deleted", "01/21/2025"}));
    EXPECT_EQ(TestSupport::ReadFile(DataFileName), before);
}

// The dialog's Edit saves the change itself; the run then looks at the reminder again and
// goes on when the edit has moved it out of its window.
TEST_F(CheckRun, EditThatMovesTheReminderOutOfItsWindow)
{
    TestSupport::FillTable({MakeRecord(due("01/15/2025")), MakeRecord(due("01/15/2025"))});
    ScriptedUser user;
    user.choices = {Edit, Ignore};
    bool edited = false;
    user.onShow = [&] {
        // The hook runs at the second showing as well; the flag confines the edit to the first, or
        // slot 2 would be moved too.
        if (!edited) {
            Reminders[CurRec].StartDate = "02/01/2025";
            SaveReminders();
            edited = true;
        }
    };
    CheckReminders(user);
    // Slot 1 is tested again after the Edit, and with 02/01 its window is closed. A run that
    // trusted its earlier test would show it a second time before slot 2.
    EXPECT_EQ(user.events, (std::vector<std::string>{"show 1 due 01/15/2025 age 0", "show 2 due 01/15/2025 age 0"}));
    EXPECT_EQ(TestSupport::ReadDataFile()[0].StartDate.str(), "02/01/2025");
}

// Each test asks for today afresh: a run that goes past midnight sees the new day.
TEST_F(CheckRun, MidnightDuringTheRun)
{
    TestSupport::FillTable({MakeRecord(due("01/15/2025")), MakeRecord(due("01/16/2025"))});
    ScriptedUser user;
    user.choices = {Ack, Ignore, Ignore};
    // The day changes while the first dialog is open, after its age has been recorded as 0. The
    // Ack then moves slot 1 from 01/15 to 01/16, which is due on the new day and is shown again,
    // followed by slot 2. With today still taken as 01/15, both would stay hidden.
    user.onShow = [] { SetTodayForTesting(MakeDate(2025, 1, 16)); };
    CheckReminders(user);
    EXPECT_EQ(user.events, (std::vector<std::string>{"show 1 due 01/15/2025 age 0", "list",
                                                     "show 1 due 01/16/2025 age 0", "show 2 due 01/16/2025 age 0"}));
}

// Slot 2 has an empty end date, which fails when the run converts it. The error ends the run
// there: slot 3 is due but is never shown, while the deletion already made in slot 1 stays in the
// table.
TEST_F(CheckRun, BadDateStopsTheRunAndKeepsEarlierChanges)
{
    RecordFields bad = due("01/15/2025");
    bad.end = "";
    TestSupport::FillTable({MakeRecord(ending("01/10/2025", "01/14/2025")), MakeRecord(bad), MakeRecord(due("01/15/2025"))});
    ScriptedUser user;
    user.answers = {true};
    // Written out in place of EXPECT_THROW so that the message can be checked as well as the type.
    try {
        CheckReminders(user);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'' is not a valid date");
    }
    EXPECT_TRUE(Reminders[1].isDeleted());
    EXPECT_EQ(user.events, (std::vector<std::string>{"ask yes"}));
}

TEST_F(CheckRun, FailedSaveReachesTheCaller)
{
    // A directory under the data file's name makes the save fail without depending on file
    // permissions, which would not stop a test run as root.
    std::filesystem::create_directory(DataFileName);   // the data file cannot be replaced
    TestSupport::FillTable({MakeRecord(due("01/15/2025"))});
    ScriptedUser user;
    user.choices = {Ack};
    EXPECT_THROW(CheckReminders(user), EInOutError);
    // The date is moved before the save and is not put back when the save fails, so after this
    // error the table is ahead of the disk.
    EXPECT_EQ(Reminders[1].StartDate.str(), "01/16/2025");
    // There is no "list" event, because the reminder list is shown only once the save has
    // succeeded.
    EXPECT_EQ(user.events, (std::vector<std::string>{"show 1 due 01/15/2025 age 0"}));
}

} // namespace
