// SPDX-License-Identifier: GPL-3.0-or-later
// A check run over a full table in which nothing is due, beside parsing the 2000 date texts
// (start and end of each reminder) that such a run cannot avoid reading.

#include "support/RecordFixtures.h"

#include "Common/CheckRun.h"
#include "Common/DateText.h"
#include "Common/ReminderTable.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Common;
using namespace TestSupport;

namespace {

// A user who is never asked anything in these runs.
class NobodyDue : public CheckRunUi {
public:
    bool AskYesNo(const std::string&) override { throw std::logic_error("asked about an expired reminder"); }
    void ShowInformation(const std::string&) override { ++informations; }
    void ShowCurrentReminder() override { throw std::logic_error("showed a reminder"); }
    void ShowReminderList() override {}
    int informations = 0;
};

// 1000 reminders dated from 2026 on, with up to 30 days' notice, checked on 01/05/2025.
std::vector<TReminderRec> notYetDue()
{
    std::vector<TReminderRec> records;
    RecordFields fields;
    fields.frequency = frMonthly;
    for (int i = 0; i < MaxReminders; ++i) {
        fields.start = FormatDateText(MakeDate(2026, 1, 1) + std::chrono::days(i));
        fields.noticeDays = i % 31;
        records.push_back(MakeRecord(fields));
    }
    return records;
}

void BM_CheckReminders(benchmark::State& state)
{
    SetTodayForTesting(MakeDate(2025, 1, 5));
    FillTable(notYetDue());
    NobodyDue ui;
    for (auto _ : state)
        CheckReminders(ui);
    if (ui.informations != int(state.iterations()))
        throw std::logic_error("the run did not end with its message");
    SetTodayForTesting(std::nullopt);
    state.counters["TargetRatio"] = 1.5;
}
BENCHMARK(BM_CheckReminders)->Unit(benchmark::kMicrosecond);

void BM_CheckReminders_Baseline(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (const TReminderRec& r : notYetDue()) {
        texts.push_back(r.StartDate.str());
        texts.push_back(r.EndDate.str());
    }
    for (auto _ : state)
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(ParseDateText(text));
}
BENCHMARK(BM_CheckReminders_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace
