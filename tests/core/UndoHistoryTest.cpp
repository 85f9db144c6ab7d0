// SPDX-License-Identifier: GPL-3.0-or-later
// The undo history keeps of each change only the records it replaced, and takes the file back
// from there, whatever part of the file the change touched.

#include "support/RecordFixtures.h"

#include "Common/ReminderIdentity.h"
#include "Common/ReminderTable.h"
#include "Common/UndoHistory.h"

#include <gtest/gtest.h>

#include <functional>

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

TEST(UndoHistoryTest, AChangeOfOneRecordAloneIsThatRecordsStep)
{
    ScratchDirectory dir;
    std::vector<TReminderRec> records;
    for (int i = 0; i < 5; ++i)
        records.push_back(reminder(("Reminder " + std::to_string(i)).c_str(), Identity(i + 1)));
    WriteDataFile(records);
    DataFile file;
    file.load();
    UndoHistory history;
    history.keep(*file.savedRecords());

    // Each change of one slot is that slot's step, whichever place it has in the file; the
    // records are not compared.
    std::vector<std::string> before;
    for (const int slot : {1, 5, 3}) {
        SCOPED_TRACE(slot);
        before.push_back(ReadFile(file.name));
        file.changeAndSave(slot, [&] { file.table[slot].ReminderText = "Changed"; });
        ASSERT_EQ(file.slotChangedAlone(), slot);
        ASSERT_TRUE(history.pushRecord("Change", 5, std::size_t(slot - 1),
                                       {reinterpret_cast<const char*>(&file.table[slot]), RecordSize}));
        EXPECT_EQ(history.records(), ReadFile(file.name));
    }
    EXPECT_FALSE(history.pushRecord("Change", 4, 0, history.records().substr(0, RecordSize)))
        << "the history holds five records, not four";
    for (std::size_t i = before.size(); i-- > 0;) {
        history.undo(file);
        EXPECT_EQ(ReadFile(file.name), before[i]);
    }
    EXPECT_TRUE(history.empty());

    // What makes a save change more than the one record, or no record of the file.
    const struct {
        const char* what;
        std::function<void()> change;
    } others[] = {
        {"a save of the whole table", [&] { file.save(); }},
        {"another reminder given its identity",
         [&] {
             SetIdentity(file.table[2], 0);
             file.changeAndSave(1, [&] { file.table[1].ReminderText = "Again"; });
         }},
        {"the reminder finished", [&] { file.changeAndSave(1, [&] { file.table[1].Deleted = 1; }); }},
        {"a deleted slot changed", [&] { file.changeAndSave(1, [&] { file.table[1].ReminderText = "Gone"; }); }},
        {"a load", [&] { file.load(); }},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.what);
        file.changeAndSave(2, [&] { file.table[2].ReminderText = "Alone"; });
        ASSERT_EQ(file.slotChangedAlone(), 2);
        o.change();
        EXPECT_EQ(file.slotChangedAlone(), 0);
    }
}

TEST(UndoHistoryTest, AnUndoNeverWritesOverRecordsItsStepsDoNotLeadBackFrom)
{
    ScratchDirectory dir;
    WriteDataFile({reminder("A", 1), reminder("B", 2)});
    DataFile file;
    file.load();
    UndoHistory history;
    history.keep(*file.savedRecords());
    file.changeAndSave(1, [&] { file.table[1].ReminderText = "A changed"; });
    ASSERT_TRUE(history.pushRecord("Change", 2, 0, {reinterpret_cast<const char*>(&file.table[1]), RecordSize}));

    // Another record changed and saved with no step for it: taking the step back would write
    // the history's old copy of that record too.
    file.table[2].ReminderText = "B changed";
    file.save();
    const std::string saved = ReadFile(file.name);
    EXPECT_THROW(history.undo(file), EUndoDoesNotFit);
    EXPECT_EQ(ReadFile(file.name), saved);
    EXPECT_TRUE(history.empty());
    EXPECT_FALSE(history.holdsRecords());
}
