// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/UndoHistory.h"

#include <utility>

namespace Common {

void UndoHistory::push(std::string what, std::string before)
{
    steps_.push_back({std::move(what), std::move(before)});
    if (steps_.size() > MaxSteps)
        steps_.pop_front();
}

std::string UndoHistory::nextWhat() const
{
    return steps_.empty() ? std::string() : steps_.back().what;
}

void UndoHistory::undo(DataFile& file)
{
    if (steps_.empty())
        return;
    const std::string before = steps_.back().before;
    file.changeTableAndSave([&] { file.replaceRecords(before); });
    // A save that found the file changed outside has emptied the history through its host.
    if (!steps_.empty())
        steps_.pop_back();
}

} // namespace Common
