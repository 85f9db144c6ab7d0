// SPDX-License-Identifier: GPL-3.0-or-later
// The undo history keeps of each change only the records it replaced, and takes the file back
// from there, whatever part of the file the change touched.

#include "support/RecordFixtures.h"

#include "Common/ReminderIdentity.h"
#include "Common/ReminderTable.h"
#include "Common/UndoHistory.h"

#include <gtest/gtest.h>

using namespace Common;
using namespace TestSupport;

namespace {

TReminderRec reminder(const char* text, Identity id)
{
    TReminderRec r = MakeRecord({.text = text});
    SetIdentity(r, id);
    return r;
}

// Saves each state in turn as one change, then takes the changes back one at a time.
void expectEachUndoGivesTheStateBefore(const std::vector<std::vector<TReminderRec>>& states)
{
    ScratchDirectory dir;
    DataFile file;
    file.replaceRecords(RecordBytes(states[0]));
    file.save();
    UndoHistory history;
    history.keep(file.liveRecords());
    for (std::size_t i = 1; i < states.size(); ++i) {
        file.replaceRecords(RecordBytes(states[i]));
        file.save();
        history.push("Change " + std::to_string(i), file.liveRecords());
        EXPECT_EQ(history.records(), RecordBytes(states[i])) << i;
    }
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(history.nextWhat(), "Change " + std::to_string(i));
        history.undo(file);
        EXPECT_EQ(ReadFile(file.name), RecordBytes(states[i - 1]));
        EXPECT_EQ(history.records(), RecordBytes(states[i - 1]));
    }
    EXPECT_TRUE(history.empty());
}

} // namespace

TEST(UndoHistoryTest, EachUndoGivesTheFileItsRecordsFromBeforeTheChange)
{
    const TReminderRec a = reminder("A", 1), b = reminder("B", 2), c = reminder("C", 3), d = reminder("D", 4);
    const TReminderRec renamed = reminder("A renamed", 1);
    // The first record changed, one added at the end, one taken from the middle and one from
    // the front, an order changed, the file emptied and filled again.
    expectEachUndoGivesTheStateBefore(
        {{a, b, c}, {renamed, b, c}, {renamed, b, c, d}, {renamed, c, d}, {c, d}, {d, c}, {}, {b}});
}

TEST(UndoHistoryTest, ChangesAnywhereInALongFileAreTakenBack)
{
    // Long enough that the records are compared a block of them at a time, from the front and
    // from the end: a change on either side of a block's edge counted either way, many records
    // added at an edge, many taken out.
    std::vector<std::vector<TReminderRec>> states(1);
    for (int i = 0; i < 300; ++i)
        states[0].push_back(reminder(("Reminder " + std::to_string(i)).c_str(), Identity(i + 1)));
    for (const int at : {0, 63, 64, 127, 235, 236, 299}) {
        states.push_back(states.back());
        states.back()[std::size_t(at)] = reminder("Changed", Identity(1000 + at));
    }
    states.push_back(states.back());
    for (int i = 0; i < 100; ++i)
        states.back().insert(states.back().begin() + 64, reminder("Added", Identity(2000 + i)));
    states.push_back(states.back());
    states.back().erase(states.back().begin() + 100, states.back().begin() + 230);
    expectEachUndoGivesTheStateBefore(states);
}

TEST(UndoHistoryTest, HoldsNoRecordsUntilAChangeIsAboutToReachTheFile)
{
    ScratchDirectory dir;
    const TReminderRec a = reminder("A", 1), b = reminder("B", 2);
    WriteDataFile({a});
    DataFile file;
    file.load();
    UndoHistory history;
    EXPECT_FALSE(history.holdsRecords());
    // Without the file's records from before it, a change is no step.
    file.replaceRecords(RecordBytes({b}));
    file.save();
    history.push("Change", file.liveRecords());
    EXPECT_TRUE(history.empty());
    EXPECT_FALSE(history.holdsRecords());

    const std::optional<std::string> saved = file.savedRecords();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, RecordBytes({b}));
    history.keep(*saved);
    history.keep(RecordBytes({a}));   // the first kept stay
    file.replaceRecords(RecordBytes({a, b}));
    file.save();
    history.push("Add", file.liveRecords());
    history.undo(file);
    EXPECT_EQ(ReadFile(file.name), RecordBytes({b}));
    history.restart();
    EXPECT_FALSE(history.holdsRecords());
    EXPECT_TRUE(history.records().empty());
}

TEST(UndoHistoryTest, SavedRecordsAreOnlyThoseOfTheFileAsThisRunLastSawIt)
{
    ScratchDirectory dir;
    const TReminderRec a = reminder("A", 1), b = reminder("B", 2);
    DataFile file;
    EXPECT_FALSE(file.savedRecords()) << "nothing seen yet";
    EXPECT_FALSE(file.loadIfPresent());
    EXPECT_EQ(file.savedRecords(), std::string()) << "no file: no records";

    WriteDataFile({a});
    EXPECT_FALSE(file.savedRecords()) << "a file came where there was none";
    file.load();
    EXPECT_EQ(file.savedRecords(), RecordBytes({a}));

    // Changed outside, with another size: not the file this run saw.
    WriteDataFile({a, b});
    EXPECT_FALSE(file.savedRecords());

    // A damaged tail: the whole records the load took, while the file stays as it was.
    WriteFile(file.name, RecordBytes({a, b}) + "xyz");
    EXPECT_THROW(file.load(), EInOutError);
    EXPECT_EQ(file.savedRecords(), RecordBytes({a, b}));
    WriteFile(file.name, RecordBytes({a}) + "xyz");
    EXPECT_FALSE(file.savedRecords());

    // What a save wrote, also where the file held a record a deleted slot no longer has.
    WriteDataFile({a, b});
    file.load();
    file.table[1].Deleted = 1;
    file.save();
    EXPECT_EQ(file.savedRecords(), RecordBytes({b}));
}
