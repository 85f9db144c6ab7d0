// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Record.h"

#include <gtest/gtest.h>

using namespace Common;

// Pins down how a reminder record holds text, flags and labels, working on zero-filled records in
// memory. Text fields pair a length with characters, so assignments are checked through both len
// and str(). Flags are read through isDeleted and isOn and then as raw bytes, which ties the field
// layout to fixed offsets.
TEST(Record, StringFieldsCutAtTheirCapacity)
{
    TReminderRec r{};
    r.ReminderText = std::string(60, 'x');
    EXPECT_EQ(r.ReminderText.len, 50);
    EXPECT_EQ(r.ReminderText.str(), std::string(50, 'x'));

    r.Notes = std::string(300, 'n');
    EXPECT_EQ(r.Notes.len, 255);
    EXPECT_EQ(r.Notes.str().size(), 255u);

    r.Notes = "line one\r\nline two";
    EXPECT_EQ(r.Notes.str(), "line one\r\nline two");
}

TEST(Record, CutNeverSplitsALineBreak)
{
    struct Case { std::string text; std::string stored; };
    const std::string a254(254, 'a');
    // With a capacity of 255, 254 letters leave room for the CR but not its LF, so both are
    // dropped. After 253 letters the pair fills bytes 254 and 255 exactly and stays.
    for (const Case& c : {Case{a254 + "\r\nmore", a254},                 // CR would be the last byte
                          Case{a254 + "b\r\n", a254 + "b"},              // break just beyond the cut
                          Case{std::string(253, 'a') + "\r\nx", std::string(253, 'a') + "\r\n"},
                          Case{a254 + "\rb", a254 + "\r"}}) {            // a CR alone is cut as any byte
        TReminderRec r{};
        r.Notes = c.text;
        EXPECT_EQ(r.Notes.str(), c.stored);
    }
}

TEST(Record, DamagedLengthByteReadsAsTheCapacity)
{
    TReminderRec r{};
    r.StartDate = "01/05/2025";
    r.StartDate.len = 200;   // as a damaged file may hold
    EXPECT_EQ(r.StartDate.str(), "01/05/2025");
    r.ReminderText.len = 255;
    EXPECT_EQ(r.ReminderText.length(), 50u);
}

TEST(Record, AnyNonZeroFlagByteIsOn)
{
    TReminderRec r{};
    EXPECT_FALSE(r.isDeleted());
    r.Deleted = 2;
    EXPECT_TRUE(r.isDeleted());
    r.WeekDays[1] = 2;
    EXPECT_TRUE(r.WeekDays.isOn(1));
    EXPECT_FALSE(r.WeekDays.isOn(7));
    r.MonthDays.set(31, true);
    EXPECT_EQ(r.MonthDays[31], 1);
    // Index 1 is the first byte of the field: WeekDays[1] is Sunday at offset 88.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&r)[88], 2);
    // WeekDays takes seven bytes from offset 88, so MonthDays starts at 95 and day 31 lies 30
    // bytes further, at 125.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&r)[95 + 30], 1);
}

TEST(Record, LabelsAreInCodeOrder)
{
    EXPECT_EQ(ReminderTypeLabels[rtMoneyReminder], "Money Reminder (e.g.  \"Pay the rent\")");
    EXPECT_EQ(FrequencyLabels[frLastDayOfMonth], "Last day of every month");
    EXPECT_EQ(FrequencyLabels[frNTimesPerMonth], "\"N\" times per month");
}
