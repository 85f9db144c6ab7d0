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

} // namespace

TEST(UndoHistoryTest, EachUndoGivesTheFileItsRecordsFromBeforeTheChange)
{
    ScratchDirectory dir;
    DataFile file;
    const TReminderRec a = reminder("A", 1), b = reminder("B", 2), c = reminder("C", 3), d = reminder("D", 4);
    const TReminderRec renamed = reminder("A renamed", 1);
    // The first record changed, one added at the end, one taken from the middle and one from
    // the front, an order changed, the file emptied and filled again.
    const std::vector<std::vector<TReminderRec>> states = {
        {a, b, c}, {renamed, b, c}, {renamed, b, c, d}, {renamed, c, d}, {c, d}, {d, c}, {}, {b}};
    file.replaceRecords(RecordBytes(states[0]));
    file.save();
    UndoHistory history;
    history.restart(file.liveRecords());
    for (std::size_t i = 1; i < states.size(); ++i) {
        file.replaceRecords(RecordBytes(states[i]));
        file.save();
        history.push("Change " + std::to_string(i), file.liveRecords());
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
