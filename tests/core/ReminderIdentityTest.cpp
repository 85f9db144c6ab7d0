// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/NextOccurrence.h"
#include "Common/ReminderIdentity.h"
#include "Common/ReminderTable.h"
#include "Common/TableSort.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

using namespace Common;
using namespace TestSupport;

namespace {

// Checks that a reminder's number is stored inside its own record, is given out on save and then
// stays with that reminder. The tests fill the table or write a data file, save, and read the file
// back to compare numbers and the remaining bytes. Sorting, editing, advancing, deleting and
// reloading all act on the same shared table, so their order within a test decides which slot
// holds which reminder. The last test covers the text form of the number and what must not be read
// as one.
class ReminderIdentityTest : public ::testing::Test {
protected:
    ScratchDirectory dir_;
    FreshProgramData programData_;
};

// The record's bytes with its identity bytes set to zero.
std::string withoutIdentity(TReminderRec r)
{
    SetIdentity(r, 0);
    return RecordBytes({r});
}

std::map<std::string, Identity> identitiesByText()
{
    // Keyed by notes because two of the reminders share their text and one text is edited later.
    // Notes must be distinct, since a repeated key would keep just the last record's number.
    std::map<std::string, Identity> out;
    for (const TReminderRec& r : ReadDataFile())
        out[r.Notes.str()] = IdentityOf(r);
    return out;
}

} // namespace

TEST_F(ReminderIdentityTest, NumberLivesInTheAlignmentBytesLowBytesFirst)
{
    TReminderRec r{};
    // The number fills five bytes in two separate places: the low three at offsets 77 to 79 and
    // the high two at 382 and 383.
    SetIdentity(r, 0xA1B2C3D4E5);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&r);
    EXPECT_EQ(bytes[77], 0xE5);
    EXPECT_EQ(bytes[78], 0xD4);
    EXPECT_EQ(bytes[79], 0xC3);
    EXPECT_EQ(bytes[382], 0xB2);
    EXPECT_EQ(bytes[383], 0xA1);
    EXPECT_EQ(IdentityOf(r), 0xA1B2C3D4E5u);
    TReminderRec zero{};
    SetIdentity(r, 0);
    EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);   // nothing else is touched
}

TEST_F(ReminderIdentityTest, SaveNumbersOnlyWhatHasNoNumberOfItsOwnAndKeepsEveryOtherByte)
{
    auto record = [](const char* name, Identity id, std::uint8_t deleted = 0) {
        TReminderRec r = MakeRecord({.text = name, .deleted = deleted, .identity = id});
        // Fills the unused characters behind the text, 43 of them for "deleted", so a save that
        // tidied them up would show in the byte comparison.
        std::memset(r.ReminderText.chars + r.ReminderText.length(), 0xA5, 50 - r.ReminderText.length());
        r.WeekDays.bytes[3] = 7;   // a flag byte under a rule that does not read it
        return r;
    };
    const std::vector<TReminderRec> table = {
        record("none yet", 0),          record("own number", 77),        record("copy of another's", 77),
        record("deleted", 99, 1),       record("number of a deleted one", 99), record("also none", 0),
    };
    FillTable(table);
    SaveReminders();
    const auto saved = ReadDataFile();
    // Six records went in and the deleted one is left out.
    ASSERT_EQ(saved.size(), 5u);
    std::set<Identity> seen;
    for (const TReminderRec& r : saved) {
        EXPECT_NE(IdentityOf(r), 0u) << r.ReminderText.str();
        EXPECT_LE(IdentityOf(r), MaxIdentity);
        EXPECT_TRUE(seen.insert(IdentityOf(r)).second) << r.ReminderText.str();
    }
    EXPECT_EQ(IdentityOf(saved[1]), 77u);   // the first to hold a number keeps it
    EXPECT_NE(IdentityOf(saved[2]), 77u);
    EXPECT_EQ(IdentityOf(saved[3]), 99u);   // a deleted record holds no number
    // Index 3 is skipped because that record was deleted, so saved[3] lines up with table[4].
    const TReminderRec* original[] = {&table[0], &table[1], &table[2], &table[4], &table[5]};
    for (std::size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(withoutIdentity(saved[i]), withoutIdentity(*original[i])) << i;

    // Numbered once, a file is written back byte for byte.
    const std::string bytes = ReadFile(DataFileName);
    LoadReminders();
    SaveReminders();
    EXPECT_EQ(ReadFile(DataFileName), bytes);
}

TEST_F(ReminderIdentityTest, NumberStaysWithItsReminderThroughEditsSortingAcknowledgingAndRestarts)
{
    // Two alike but for their notes, which name them here; as an older program wrote them.
    SetTodayForTesting(MakeDate(2025, 1, 10));
    WriteDataFile({MakeRecord({.text = "Pay rent", .start = "02/01/2025", .frequency = frMonthly, .notes = "b",
                               .identity = 0}),
                   MakeRecord({.text = "Pay rent", .start = "01/01/2025", .frequency = frMonthly, .notes = "a",
                               .identity = 0}),
                   MakeRecord({.text = "Call Anna", .start = "03/01/2025", .notes = "c", .identity = 0})});
    LoadReminders();
    SaveReminders();
    const auto first = identitiesByText();

    // The dates put "a" in slot 1, "b" in slot 2 and "c" in slot 3, which the slot numbers below
    // rely on.
    SortTableByDate();
    SaveReminders();
    EXPECT_EQ(identitiesByText(), first);
    ChangeAndSave(1, [] { Reminders[1].ReminderText = "Pay the rent"; });
    ChangeAndSave(2, [] { AdvanceReminder(2); });
    LoadReminders();
    EXPECT_EQ(identitiesByText(), first);

    // Finishing one leaves the other its own number.
    ChangeAndSave(1, [] { Reminders[1].Deleted = 1; });
    LoadReminders();
    EXPECT_EQ(identitiesByText(), (std::map<std::string, Identity>{{"b", first.at("b")}, {"c", first.at("c")}}));
    // The pinned day is shared state that outlives this test, so it is released here.
    SetTodayForTesting(std::nullopt);
}

TEST(ReminderUid, IsTheNumberAndNothingElseReadsAsOne)
{
    // Ten lower-case hex digits, leading zeros included, give the five bytes of a number.
    EXPECT_EQ(ReminderUid(0x00a1b2c3d4), "00a1b2c3d4@quorvel");
    EXPECT_EQ(IdentityFromUid("00a1b2c3d4@quorvel"), 0x00a1b2c3d4u);
    EXPECT_EQ(IdentityFromUid(ReminderUid(MaxIdentity)), MaxIdentity);
    // Rejected here are zero, which marks a record without a number, capital digits, nine or
    // sixteen digits, a character that is no hex digit, and a different or longer suffix.
    for (const char* other : {"", "0000000000@quorvel", "00A1B2C3D4@quorvel", "00a1b2c3d@quorvel",
                              "00a1b2c3d4@quorvel.example", "0123456789abcdef@quorvel", "00a1b2c3dx@quorvel",
                              "00a1b2c3d4@other"})
        EXPECT_EQ(IdentityFromUid(other), std::nullopt) << other;
}
