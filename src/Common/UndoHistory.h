// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The changes made in this run, newest last, each with what it replaced in the file's records,
// so that they can be taken back one at a time.

#include "Common/ReminderTable.h"

#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Common {

// The steps of an undo history lead back from records the table no longer holds.
class EUndoDoesNotFit : public std::runtime_error {
public:
    EUndoDoesNotFit();
};

class UndoHistory {
public:
    // Older steps than these go.
    static constexpr std::size_t MaxSteps = 100;

    // The records as the file holds them (DataFile::liveRecords), which the steps lead back
    // from. They are held only from the first change on: until then they are the table's own,
    // as loaded, and a run that changes nothing holds one copy of the file's records, not two.
    bool holdsRecords() const { return held_; }
    const std::string& records() const { return records_; }
    // The file holds records that no step of this run leads back from, and the table holds
    // them: the history is forgotten, and holds no records until keep().
    void restart();
    // The file's records just before a change replaces them (DataFile::savedRecords), kept
    // when none are held.
    void keep(std::string records);
    // The file holds `records` after the change named `what` ("Acknowledge") from records().
    // A step keeps only the whole records the change replaced: an acknowledge one record, a
    // sort or an import as many as the file holds. Records the same as records() are no step,
    // nor is a change when no records were kept before it (they could not be read).
    void push(std::string what, std::string_view records);
    // The same for a change of one record alone (DataFile::slotChangedAlone), the `index`th of
    // the file's `count` records, which now reads `record`: the other records are not
    // compared. False, and no step, when records() do not hold `count` records; push() then
    // finds the change.
    bool pushRecord(std::string what, std::size_t count, std::size_t index, std::string_view record);
    bool empty() const { return steps_.empty(); }
    // The name of the change the next undo takes back; empty when there is none.
    std::string nextWhat() const;
    // Takes the newest change back: the table gets the records from before it and is saved,
    // through the same check of the file on disk as every change. When the save fails the
    // table is as it was, the step stays, and the error goes on. A table that does not hold
    // records() is not written over: the history is forgotten, and EUndoDoesNotFit says so.
    void undo(DataFile& file);

private:
    // The step of a change that replaced `beforeSize` bytes at `at` with `after`.
    void addStep(std::string what, std::size_t at, std::size_t beforeSize, std::string_view after);

    struct Step {
        std::string what;
        std::size_t at;          // where the change's records begin, the same before and after
        std::string before;      // the records there before the change
        std::size_t afterSize;   // the bytes of the records there after it
    };
    std::deque<Step> steps_;
    std::string records_;
    bool held_ = false;
};

} // namespace Common
