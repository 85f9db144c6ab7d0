// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop notice of the due reminders: its texts, and the memory that keeps one due set
// from being notified twice a day.

#include "Common/DueReminders.h"
#include "Common/Errors.h"
#include "Common/NoticeMemory.h"
#include "Common/ReminderTable.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Common;

namespace {

// Works on hand-made due lists around a fixed day, so no result depends on the real date.
// MakeDueNotice turns such a list into a summary and ordered lines, while DueReminders, which
// builds the list from table records, is tested here only for its failure. NoticeMemory is used
// through two calls: Remember stores a set for a day, and AllNotified asks whether everything in a
// set was stored for that day. The fixture redirects XDG_STATE_HOME first, so the memory file
// lands in a scratch directory.
const Date TestToday = MakeDate(2025, 1, 15);

// The first value is 1 for each reminder made here, so the tests tell reminders apart by text,
// date and attention alone.
DueReminder dueOn(const char* text, const char* date, Attention attention = Attention::Due)
{
    return {1, attention, ParseDateText(date), text};
}

TEST(DueNotice, SummaryAndLinesNearestFirst)
{
    struct Case {
        const char* proves;
        std::vector<DueReminder> due;
        bool buttons;
        std::string summary;
        std::vector<std::string> lines;
    };
    // Listed from the latest date to the earliest, so the expected order a to g can come only from
    // sorting.
    const std::vector<DueReminder> seven = {
        dueOn("g", "01/21/2025"), dueOn("f", "01/20/2025"), dueOn("e", "01/19/2025"), dueOn("d", "01/18/2025"),
        dueOn("c", "01/17/2025"), dueOn("b", "01/16/2025"), dueOn("a", "01/15/2025")};
    // The summary counts the whole list, not the lines shown: seven reminders give "7 reminders
    // due", five lines and "and 2 more". Today 1 and Today 2 share a date and must keep their
    // input order, so the sort has to be stable.
    const Case cases[] = {
        {"one reminder", {dueOn("Call mother", "01/15/2025")}, true, "1 reminder due", {"Call mother, 01/15/2025"}},
        {"overdue, today, ahead; one day's reminders in slot order",
         {dueOn("Ahead", "01/18/2025"), dueOn("Today 1", "01/15/2025"), dueOn("Old bill", "01/10/2025", Attention::Expired),
          dueOn("Today 2", "01/15/2025")},
         true, "4 reminders due",
         {"Old bill, 01/10/2025, past its end date", "Today 1, 01/15/2025", "Today 2, 01/15/2025", "Ahead, 01/18/2025"}},
        {"five lines, then how many more", seven, true, "7 reminders due",
         {"a, 01/15/2025", "b, 01/16/2025", "c, 01/17/2025", "d, 01/18/2025", "e, 01/19/2025", "and 2 more"}},
        {"without buttons the notice says how to check them", {dueOn("Dentist", "01/15/2025")}, false,
         "1 reminder due", {"Dentist, 01/15/2025", "Run Quorvel to check them"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proves);
        const DueNotice notice = MakeDueNotice(c.due, c.buttons);
        EXPECT_EQ(notice.summary, c.summary);
        EXPECT_EQ(notice.lines, c.lines);
    }
}

TEST(DueReminders, BadDateStopsWhereTheRunWould)
{
    auto bad = TestSupport::MakeRecord({.start = "13/45/2025"});
    const std::vector<TReminderRec> table = {TestSupport::MakeRecord({}), bad};
    // One unreadable date makes the whole call throw, although the record before it is valid; no
    // partial list is returned.
    EXPECT_THROW(DueReminders(table, TestToday), EConvertError);
}

class NoticeMemoryTest : public ::testing::Test {
protected:
    // The last argument of setenv lets it overwrite a value that is already set, so the user's own
    // state folder is not used.
    void SetUp() override
    {
        ::setenv("XDG_STATE_HOME", (scratch.path() / "state").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

    // GoogleTest builds a new fixture for each test, so no test sees what another one remembered.
    TestSupport::ScratchDirectory scratch;
};

TEST_F(NoticeMemoryTest, TheSameSetOnceADay)
{
    const NoticeMemory memory("Quorvdat.Dat");
    EXPECT_EQ(std::filesystem::path(memory.file()).parent_path(), scratch.path() / "state/quorvel");
    const std::vector<DueReminder> due = {dueOn("Call mother", "01/15/2025"), dueOn("Old bill", "01/10/2025", Attention::Expired)};
    EXPECT_FALSE(memory.AllNotified(due, TestToday));

    memory.Remember(due, TestToday);
    EXPECT_TRUE(memory.AllNotified(due, TestToday));
    // Reminders are matched one by one, so a smaller set still counts as notified, while a single
    // new one makes the answer false.
    EXPECT_TRUE(memory.AllNotified({due[1]}, TestToday)) << "one of them acknowledged";
    EXPECT_FALSE(memory.AllNotified(due, TestToday + std::chrono::days(1))) << "a new day";
    EXPECT_FALSE(memory.AllNotified({due[0], dueOn("Dentist", "01/16/2025")}, TestToday)) << "one more came due";
    EXPECT_FALSE(memory.AllNotified({dueOn("Call mother", "01/16/2025")}, TestToday)) << "another date";
    EXPECT_FALSE(NoticeMemory("elsewhere/Quorvdat.Dat").AllNotified(due, TestToday)) << "another data file";

    // What was notified earlier in the day still counts after a second set.
    memory.Remember({dueOn("Dentist", "01/16/2025")}, TestToday);
    // Call mother comes from the first Remember and Dentist from the second, so the second call
    // must add to the day's set instead of replacing it.
    EXPECT_TRUE(memory.AllNotified({due[0], dueOn("Dentist", "01/16/2025")}, TestToday));
}

TEST_F(NoticeMemoryTest, UnreadableMemoryOnlyMeansNotifyingAgain)
{
    const NoticeMemory memory("Quorvdat.Dat");
    const std::vector<DueReminder> due = {dueOn("Call mother", "01/15/2025")};
    memory.Remember(due, TestToday);
    // The inputs are text without the expected first line, a bad date below a plausible first
    // line, 102400 bytes without a line break, and an empty file. After each of them Remember must
    // still work and leave a readable memory.
    for (const std::string& garbage : {std::string("rubbish"), std::string("quorvel notified\nnot a date\n"),
                                       std::string(100 * 1024, 'x'), std::string()}) {
        TestSupport::WriteFile(memory.file(), garbage);
        EXPECT_FALSE(memory.AllNotified(due, TestToday));
        memory.Remember(due, TestToday);
        EXPECT_TRUE(memory.AllNotified(due, TestToday));
    }
    // A memory that cannot be kept says so and leaves no file behind.
    std::filesystem::remove_all(scratch.path() / "state");
    // A regular file now has the name of a folder on the memory's path, so the folder cannot be
    // made. This fails for root too, whom file permissions would not stop.
    TestSupport::WriteFile(scratch.path() / "state", "a file where the folder belongs");
    EXPECT_THROW(memory.Remember(due, TestToday), EInOutError);
    // Asking does not throw even here; the answer is false, so the worst outcome is a repeated
    // notice.
    EXPECT_FALSE(memory.AllNotified(due, TestToday));
}

} // namespace
