// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The changes made in this run, newest last, each with the file's records from before it, so
// that they can be taken back one at a time.

#include "Common/ReminderTable.h"

#include <cstddef>
#include <deque>
#include <string>

namespace Common {

class UndoHistory {
public:
    // A full table is 384 kB a step; older steps than these go.
    static constexpr std::size_t MaxSteps = 100;

    // Keeps `before`, the records as the file held them (DataFile::liveRecords), for the
    // change named `what` ("Acknowledge").
    void push(std::string what, std::string before);
    bool empty() const { return steps_.empty(); }
    // The name of the change the next undo takes back; empty when there is none.
    std::string nextWhat() const;
    // Takes the newest change back: the table gets the records from before it and is saved,
    // through the same check of the file on disk as every change. When the save fails the
    // table is as it was, the step stays, and the error goes on.
    void undo(DataFile& file);
    void clear() { steps_.clear(); }

private:
    struct Step {
        std::string what;
        std::string before;
    };
    std::deque<Step> steps_;
};

} // namespace Common
