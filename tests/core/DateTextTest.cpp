// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/DateText.h"
#include "Common/Errors.h"

#include <gtest/gtest.h>

using namespace Common;

// Checks the conversion between dates and month-first text, the weekday number, and the
// replaceable current date. Parsing is looser than formatting: 2/29/2024 is accepted, but the same
// date is written as 02/29/2024. Whatever cannot be parsed ends in an EConvertError that quotes
// the text unchanged.
struct ParseCase {
    const char* text;
    int year;
    unsigned month, day;
};

TEST(DateText, ParsesMonthFirstWithOneOrTwoDigits)
{
    const ParseCase cases[] = {
        {"03/07/2024", 2024, 3, 7},
        {"2/29/2024", 2024, 2, 29},     // month without leading zero, as three rules write it
        {"1/5/2025", 2025, 1, 5},
        {"12/31/9999", 9999, 12, 31},
        {"01/01/0001", 1, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDateText(c.text), MakeDate(c.year, c.month, c.day)) << c.text;
}

TEST(DateText, RejectsAnythingElseWithThePlatformMessage)
{
    // The entries cover stray spaces, wrong separators, months and days out of range, 29 February
    // in a common year, wrong digit counts, missing parts and the year 0.
    const char* bad[] = {"", " 01/05/2025", "01/05/2025 ", "01-05-2025", "13/01/2025", "00/10/2025",
                         "02/29/2023", "04/31/2024", "01/05/25", "01/05/20251", "001/05/2025",
                         "01/005/2025", "1//2025", "a1/05/2025", "01/05/0000", "01/05", "/05/2025"};
    for (const char* text : bad) {
        try {
            ParseDateText(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid date");
        }
    }
}

TEST(DateText, FormatsWithLeadingZerosAndRoundTrips)
{
    EXPECT_EQ(FormatDateText(MakeDate(2025, 1, 5)), "01/05/2025");
    EXPECT_EQ(FormatDateText(MakeDate(2024, 12, 31)), "12/31/2024");
    // The year 5 is padded to four digits, as the parser refuses shorter years such as the one in
    // 01/05/25.
    EXPECT_EQ(FormatDateText(MakeDate(5, 6, 7)), "06/07/0005");
    const Date d = MakeDate(2024, 2, 29);
    EXPECT_EQ(ParseDateText(FormatDateText(d)), d);
}

TEST(DateText, DayOfWeekCountsFromSunday)
{
    EXPECT_EQ(DayOfWeek(MakeDate(2024, 3, 10)), 1);  // Sunday
    EXPECT_EQ(DayOfWeek(MakeDate(2024, 3, 11)), 2);  // Monday
    EXPECT_EQ(DayOfWeek(MakeDate(2024, 3, 16)), 7);  // Saturday
}

TEST(DateText, TodayCanBeFixed)
{
    SetTodayForTesting(MakeDate(2025, 1, 5));
    EXPECT_EQ(FormatDateText(Today()), "01/05/2025");
    // Ends the override, which would otherwise stay in force for later tests in the same process.
    SetTodayForTesting(std::nullopt);
}
