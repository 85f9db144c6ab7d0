// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/TableSort.h"

#include "Common/DateText.h"
#include "Common/ReminderTable.h"

#include <algorithm>
#include <cassert>
#include <numeric>
#include <string_view>
#include <vector>

namespace Common {
namespace {

// keys[i] belongs to slot i + 1. Sorts slot numbers on the keys, then moves each record once.
template <typename Key>
void reorderSlots(const std::vector<Key>& keys)
{
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });

    std::vector<TReminderRec> sorted;
    sorted.reserve(order.size());
    for (int i : order)
        sorted.push_back(Reminders.data()[i]);
    std::copy(sorted.begin(), sorted.end(), Reminders.data());
}

} // namespace

void SortTableByDate()
{
    assert(RecCount >= 0 && RecCount <= MaxReminders);
    if (RecCount < 2)
        return;   // nothing to compare, so no date is read
    std::vector<Date> keys;
    keys.reserve(std::size_t(RecCount));
    for (int slot = 1; slot <= RecCount; ++slot)
        keys.push_back(ParseDateText(Reminders[slot].StartDate.view()));
    reorderSlots(keys);
}

void SortTableByText()
{
    assert(RecCount >= 0 && RecCount <= MaxReminders);
    if (RecCount < 2)
        return;
    // string_view compares its characters as unsigned char: the byte order, with a prefix first.
    // The views point into the table, which stays untouched until the keys are sorted.
    std::vector<std::string_view> keys;
    keys.reserve(std::size_t(RecCount));
    for (int slot = 1; slot <= RecCount; ++slot)
        keys.push_back(Reminders[slot].ReminderText.view());
    reorderSlots(keys);
}

} // namespace Common
