// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/DateText.h"
#include "Common/Errors.h"
#include "Common/ReminderTable.h"
#include "Common/TableSort.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Common;
using TestSupport::FillTable;
using TestSupport::MakeRecord;

namespace {

// Checks the two table sorts, by date and by text, against hand-written orders and against a
// simple exchange sort on random tables. Rows become records, the records fill the shared table, a
// sort runs, and every slot is then compared byte for byte with the expected record. Equal keys
// must keep their order, which is what makes a date sort followed by a text sort useful. Deleted
// records take part like the others.
struct Row {
    std::string start;
    std::string text;
    bool deleted = false;
};

// Each record gets its position in Notes, so records with equal keys still differ byte for byte.
std::vector<TReminderRec> MakeRecords(const std::vector<Row>& rows)
{
    std::vector<TReminderRec> records;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TestSupport::RecordFields fields;
        fields.text = rows[i].text;
        fields.start = rows[i].start;
        fields.notes = std::to_string(i);
        fields.deleted = rows[i].deleted ? 1 : 0;
        records.push_back(MakeRecord(fields));
    }
    return records;
}

bool SameBytes(const TReminderRec& a, const TReminderRec& b)
{
    // Comparing whole records catches a sort that moves the keys but leaves other fields, or
    // unused bytes, behind.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Compares slots 1..RecCount with the expected records, naming the first slot that differs.
::testing::AssertionResult TableHolds(const std::vector<TReminderRec>& expected)
{
    // The count is checked first because the loop below indexes the expected records by slot, and
    // a longer table would read past their end.
    if (RecCount != int(expected.size()))
        return ::testing::AssertionFailure() << "RecCount " << RecCount << ", expected " << expected.size();
    for (int slot = 1; slot <= RecCount; ++slot)
        if (!SameBytes(Reminders[slot], expected[std::size_t(slot - 1)]))
            return ::testing::AssertionFailure()
                   << "slot " << slot << " holds record " << Reminders[slot].Notes.str() << " ("
                   << Reminders[slot].ReminderText.str() << ", " << Reminders[slot].StartDate.str()
                   << "), expected record " << expected[std::size_t(slot - 1)].Notes.str();
    return ::testing::AssertionSuccess();
}

struct SortCase {
    const char* name;
    void (*sort)();
    std::vector<Row> rows;
    // For example, {1, 0, 2} means slot 1 holds the second row, slot 2 the first and slot 3 the
    // third.
    std::vector<int> order;   // positions in rows, as slots 1..n must hold them afterwards
};

} // namespace

TEST(TableSort, OrdersAsExpected)
{
    // Rows with equal keys appear in both sorts, since an unstable sort could still pass every row
    // with distinct keys.
    const SortCase cases[] = {
        {"dates compared as dates, not as text", SortTableByDate,
         {{"01/01/2024", "a"}, {"12/31/2023", "b"}, {"03/01/2024", "c"}}, {1, 0, 2}},
        {"month without a leading zero", SortTableByDate,
         {{"2/29/2024", "a"}, {"12/01/2023", "b"}, {"02/28/2024", "c"}}, {1, 2, 0}},
        {"equal dates keep their order, whatever their form", SortTableByDate,
         {{"05/05/2024", "a"}, {"01/01/2024", "b"}, {"5/5/2024", "c"}, {"05/05/2024", "d"}}, {1, 0, 2, 3}},
        {"a deleted slot moves with the date sort", SortTableByDate,
         {{"06/01/2024", "a", true}, {"01/01/2024", "b"}, {"03/01/2024", "c", true}}, {1, 2, 0}},
        {"capitals before small letters", SortTableByText,
         {{"01/01/2024", "apple"}, {"01/01/2024", "Zebra"}}, {1, 0}},
        {"character by character, not by number", SortTableByText,
         {{"01/01/2024", "Item 9"}, {"01/01/2024", "Item 10"}}, {1, 0}},
        {"a byte above 127 after z", SortTableByText,
         {{"01/01/2024", "\xE9t\xE9"}, {"01/01/2024", "zoo"}, {"01/01/2024", "Zoo"}}, {2, 1, 0}},
        {"space, digits, capitals, small letters", SortTableByText,
         {{"01/01/2024", "a"}, {"01/01/2024", "1"}, {"01/01/2024", " x"}, {"01/01/2024", "A"}}, {2, 1, 3, 0}},
        {"a prefix first, the empty text first of all", SortTableByText,
         {{"01/01/2024", "Items"}, {"01/01/2024", "Item"}, {"01/01/2024", ""}}, {2, 1, 0}},
        {"equal texts keep their order", SortTableByText,
         {{"03/01/2024", "Bill"}, {"01/01/2024", "Bill"}, {"01/01/2024", "Alpha"}, {"02/01/2024", "Bill"}},
         {2, 0, 1, 3}},
        {"a deleted slot moves with the text sort", SortTableByText,
         {{"01/01/2024", "b", true}, {"01/01/2024", "a"}}, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto records = MakeRecords(c.rows);
        std::vector<TReminderRec> expected;
        // Picks from the records as they were before sorting, so the expectation does not depend
        // on the table.
        for (int i : c.order)
            expected.push_back(records[std::size_t(i)]);
        FillTable(records);
        c.sort();
        EXPECT_TRUE(TableHolds(expected));
    }
}

TEST(TableSort, DateThenTextGivesTextOrderWithEqualTextsByDate)
{
    const auto records = MakeRecords({{"09/01/2024", "Rent"}, {"03/15/2024", "Dentist"},
                                      {"01/01/2024", "Rent"}, {"2/1/2024", "Car"}, {"05/01/2024", "Rent"}});
    FillTable(records);
    SortTableByDate();
    SortTableByText();
    // Car and Dentist come first. The three Rent records then follow as January, May and
    // September, an order left by the date sort that the text sort must not disturb.
    EXPECT_TRUE(TableHolds({records[3], records[1], records[2], records[4], records[0]}));
}

TEST(TableSort, UnreadableDateThrowsAndLeavesEverySlotAsItWas)
{
    // An empty text, a month 13, a 30 February, the wrong separators and a word.
    const char* bad[] = {"", "13/01/2024", "02/30/2023", "1-1-2024", "soon"};
    for (const char* text : bad) {
        // The date sort reads deleted slots too, so a bad date there stops it just the same.
        for (bool inDeletedSlot : {false, true}) {
            const std::string quoted = std::string("'") + text + "'";
            SCOPED_TRACE(quoted + (inDeletedSlot ? " in a deleted slot" : ""));
            // Out of order all round, and the bad date last, so any early exchange would show.
            const auto records = MakeRecords({{"12/01/2024", "d"}, {"11/01/2024", "c", true},
                                              {"10/01/2024", "b"}, {text, "a", inDeletedSlot}});
            FillTable(records);
            try {
                SortTableByDate();
                ADD_FAILURE() << "sorted a table with an unreadable date";
            } catch (const EConvertError& e) {
                EXPECT_EQ(std::string(e.what()), quoted + " is not a valid date");
            }
            // Holds only if every date is read before the first record moves.
            EXPECT_TRUE(TableHolds(records));

            // The text sort does not look at dates, so the same table sorts without an error. The
            // texts run d, c, b, a, and the result is the exact reverse.
            SortTableByText();
            EXPECT_TRUE(TableHolds({records[3], records[2], records[1], records[0]}));
        }
    }
}

TEST(TableSort, EmptyTableAndOneRecordStayAsTheyAre)
{
    FillTable({});
    SortTableByDate();
    SortTableByText();
    EXPECT_EQ(RecCount, 0);

    // With nothing to compare, not even an unreadable date is read.
    const auto one = MakeRecords({{"not a date", "only"}});
    FillTable(one);
    // The same text throws once a second record makes a comparison necessary.
    EXPECT_NO_THROW(SortTableByDate());
    SortTableByText();
    EXPECT_TRUE(TableHolds(one));
}

namespace {

// The plain exchange sort the table's order is defined by: passes of neighbour exchanges until
// one pass exchanges nothing, equal keys never exchanged.
template <typename Greater>
void ExchangeSort(std::vector<TReminderRec>& records, Greater greater)
{
    bool sorted = false;
    // A pass without an exchange proves every neighbouring pair is in order. The loop ends because
    // an exchange happens only for a strictly greater left record; exchanging equal ones would go
    // on forever.
    while (!sorted) {
        sorted = true;
        // Written as i + 1 < size() because size() - 1 would wrap round to a huge number for an
        // empty table.
        for (std::size_t i = 0; i + 1 < records.size(); ++i)
            if (greater(records[i], records[i + 1])) {
                std::swap(records[i], records[i + 1]);
                sorted = false;
            }
    }
}

bool DateGreater(const TReminderRec& a, const TReminderRec& b)
{
    // Compares the parsed dates, so "1/1/2024" and "01/01/2024" are equal and keep their order.
    return ParseDateText(a.StartDate.view()) > ParseDateText(b.StartDate.view());
}

bool TextGreater(const TReminderRec& a, const TReminderRec& b)
{
    const auto x = a.ReminderText.view(), y = b.ReminderText.view();
    // The casts matter where char is signed: 0xC4 would be negative there and sort before a space
    // instead of after "z".
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (x[i] != y[i])
            return static_cast<unsigned char>(x[i]) > static_cast<unsigned char>(y[i]);
    // Reached when one text is the start of the other or both are equal. The longer one is
    // greater, so "ab" comes before "abc", and equal texts give false.
    return x.size() > y.size();
}

} // namespace

TEST(TableSort, MatchesTheExchangeSortOnRandomTables)
{
    // Few distinct keys, so equal keys are common; dates in both text forms; texts with
    // prefixes, both cases and bytes above 127.
    const std::vector<std::string> dates = {"01/01/2024", "1/1/2024", "12/31/2023", "2/29/2024",
                                            "02/29/2024", "07/04/1999", "7/4/1999", "10/10/2030"};
    const std::vector<std::string> texts = {"", "a", "A", "ab", "abc", "B", "b", "Item 9", "Item 10",
                                            " lead", "\xC4rger", "\xFF", "z"};
    // A fixed seed gives the same tables on every run, so a failing round can be repeated from its
    // number.
    std::mt19937 random(20240229);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Gives 0 to 40 records, so empty and single-record tables turn up as well.
        const std::size_t n = random() % 41;
        std::vector<Row> rows;
        for (std::size_t i = 0; i < n; ++i)
            rows.push_back({dates[random() % dates.size()], texts[random() % texts.size()], random() % 5 == 0});
        auto expected = MakeRecords(rows);
        // The table is filled before the expected list is sorted, so both start from the same
        // order.
        FillTable(expected);

        ExchangeSort(expected, DateGreater);
        SortTableByDate();
        // Stops at the first mismatch, because the text sort below starts from this result and
        // would only repeat the error.
        ASSERT_TRUE(TableHolds(expected));

        // Continues from the date order, as the table does, so records with equal texts must still
        // be in date order afterwards.
        ExchangeSort(expected, TextGreater);
        SortTableByText();
        ASSERT_TRUE(TableHolds(expected));
    }
}
