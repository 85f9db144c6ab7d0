// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/UndoHistory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Common {

EUndoDoesNotFit::EUndoDoesNotFit()
    : std::runtime_error("Nothing was taken back: the reminders are no longer as the last change left them.")
{
}

void UndoHistory::restart()
{
    steps_.clear();
    records_ = std::string();   // its storage goes too
    held_ = false;
}

void UndoHistory::keep(std::string records)
{
    if (held_)
        return;
    records_ = std::move(records);
    held_ = true;
}

namespace {

// The bytes, in whole records and at most `limit` of them, that are the same at a and b: from
// there on, or back from there when `back`. A block at a time first, as a change touches few.
std::size_t sameRecords(const char* a, const char* b, std::size_t limit, bool back)
{
    std::size_t same = 0;
    const auto equal = [&](std::size_t size) {
        return back ? std::memcmp(a - same - size, b - same - size, size) == 0
                    : std::memcmp(a + same, b + same, size) == 0;
    };
    for (const std::size_t size : {64 * RecordSize, RecordSize})
        while (same + size <= limit && equal(size))
            same += size;
    return same;
}

} // namespace

void UndoHistory::push(std::string what, std::string_view records)
{
    if (!held_)
        return;   // the table, and so the file, holds the records the next change starts from
    // The whole records both ends share are not the change's.
    const std::size_t shorter = std::min(records_.size(), records.size());
    const std::size_t head = sameRecords(records_.data(), records.data(), shorter, false);
    if (head == records_.size() && head == records.size())
        return;
    const std::size_t tail =
        sameRecords(records_.data() + records_.size(), records.data() + records.size(), shorter - head, true);
    addStep(std::move(what), head, records_.size() - head - tail, records.substr(head, records.size() - head - tail));
}

bool UndoHistory::pushRecord(std::string what, std::size_t count, std::size_t index, std::string_view record)
{
    if (!held_)
        return true;
    if (records_.size() != count * RecordSize || index >= count || record.size() != RecordSize)
        return false;
    const std::size_t at = index * RecordSize;
    if (records_.compare(at, RecordSize, record) != 0)
        addStep(std::move(what), at, RecordSize, record);
    return true;
}

void UndoHistory::addStep(std::string what, std::size_t at, std::size_t beforeSize, std::string_view after)
{
    steps_.push_back({std::move(what), at, records_.substr(at, beforeSize), after.size()});
    records_.replace(at, beforeSize, after);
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
    // Only a record pushed alone leaves the others uncompared; should another change have
    // reached the table unseen, the steps would take it back too.
    if (!file.liveRecordsAre(records_)) {
        restart();
        throw EUndoDoesNotFit();
    }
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
