// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/UndoHistory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Common {

void UndoHistory::restart(std::string records)
{
    steps_.clear();
    records_ = std::move(records);
}

void UndoHistory::push(std::string what, std::string records)
{
    // The whole records both ends share are not the change's.
    const auto same = [&](std::size_t a, std::size_t b) {
        return std::memcmp(records_.data() + a, records.data() + b, RecordSize) == 0;
    };
    const std::size_t shorter = std::min(records_.size(), records.size());
    std::size_t head = 0;
    while (head + RecordSize <= shorter && same(head, head))
        head += RecordSize;
    std::size_t tail = 0;
    while (head + tail + RecordSize <= shorter
           && same(records_.size() - tail - RecordSize, records.size() - tail - RecordSize))
        tail += RecordSize;
    steps_.push_back({std::move(what), head, records_.substr(head, records_.size() - head - tail),
                      records.size() - head - tail});
    records_ = std::move(records);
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
    const Step& step = steps_.back();
    std::string before = records_.substr(0, step.at) + step.before + records_.substr(step.at + step.afterSize);
    file.changeTableAndSave([&] { file.replaceRecords(before); });
    // A save that found the file changed outside has started the history anew through its host.
    if (!steps_.empty()) {
        steps_.pop_back();
        records_ = std::move(before);
    }
}

} // namespace Common
