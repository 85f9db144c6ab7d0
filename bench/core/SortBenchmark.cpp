// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting a full table by date against a plain stable sort of the same records on ready
// integer keys. Both restore their reverse-ordered input outside the timing.

#include "Common/DateText.h"
#include "Common/ReminderTable.h"
#include "Common/TableSort.h"
#include "support/RecordFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace Common;

namespace {

// A full table in reverse date order: the worst order for an exchange sort.
std::vector<TReminderRec> ReverseDateRecords()
{
    std::vector<TReminderRec> records;
    const Date first = MakeDate(2024, 1, 1);
    for (int i = 0; i < MaxReminders; ++i) {
        TestSupport::RecordFields fields;
        fields.text = "Reminder " + std::to_string(i);
        fields.start = FormatDateText(first + std::chrono::days(MaxReminders - 1 - i));
        records.push_back(TestSupport::MakeRecord(fields));
    }
    return records;
}

void BM_SortByDate(benchmark::State& state)
{
    const auto input = ReverseDateRecords();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(Reminders.data(), input.data(), input.size() * sizeof(TReminderRec));
        RecCount = MaxReminders;
        state.ResumeTiming();
        SortTableByDate();
        benchmark::ClobberMemory();
    }
    state.counters["TargetRatio"] = 3;
}
BENCHMARK(BM_SortByDate);

struct KeyedRecord {
    std::int32_t key;
    TReminderRec rec;
};

void BM_SortByDate_Baseline(benchmark::State& state)
{
    std::vector<KeyedRecord> input;
    for (int i = 0; i < MaxReminders; ++i)
        input.push_back({MaxReminders - 1 - i, TestSupport::MakeRecord({})});
    std::vector<KeyedRecord> work(input.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), work.begin());
        state.ResumeTiming();
        std::stable_sort(work.begin(), work.end(),
                         [](const KeyedRecord& a, const KeyedRecord& b) { return a.key < b.key; });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SortByDate_Baseline);

} // namespace
