// SPDX-License-Identifier: GPL-3.0-or-later
// A check run over a full table in which nothing is due, beside parsing the 2000 date texts
// (start and end of each reminder) that such a run cannot avoid reading; and a check run over
// Event Notices that have fallen years behind, beside moving each on once.

#include "support/RecordFixtures.h"

#include "Common/CheckRun.h"
#include "Common/DateText.h"
#include "Common/NextOccurrence.h"
#include "Common/ReminderTable.h"
#include "Common/SharedState.h"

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

const Date CatchUpToday = MakeDate(2026, 12, 21);

// A user who lets every reminder shown wait for another day.
class IgnoresAll : public CheckRunUi {
public:
    bool AskYesNo(const std::string&) override { throw std::logic_error("asked about an expired reminder"); }
    void ShowInformation(const std::string&) override {}
    void ShowCurrentReminder() override { CurResult = crIgnore; }
    void ShowReminderList() override {}
};

// 1000 Event Notices of the fixed-day and month rules, each dated the given number of years
// (and up to 96 days more) before CatchUpToday.
std::vector<TReminderRec> fallenBehind(int years)
{
    const struct {
        std::uint8_t frequency;
        std::int32_t freqInt;
    } rules[] = {
        {frDaily, 1},        {frWeekly, 1},         {frBiWeekly, 1},     {frEveryNDays, 3},
        {frEveryNWeeks, 2},  {frMonthly, 1},        {frLastDayOfMonth, 1}, {frSemiAnnually, 1},
        {frAnnually, 1},     {frEveryNMonths, 5},   {frEveryNYears, 2},
    };
    std::vector<TReminderRec> records;
    RecordFields fields;
    fields.type = rtEventNotice;
    fields.end = "12/31/9999";
    const Date start = CatchUpToday - std::chrono::days(years * 146097 / 400);
    for (int i = 0; i < MaxReminders; ++i) {
        const auto& rule = rules[std::size_t(i) % std::size(rules)];
        fields.frequency = rule.frequency;
        fields.freqInt = rule.freqInt;
        fields.start = FormatDateText(start - std::chrono::days(i % 97));
        records.push_back(MakeRecord(fields));
    }
    return records;
}

// The whole check run, each pass on the table as it was before the first.
void BM_CatchUp(benchmark::State& state)
{
    SetTodayForTesting(CatchUpToday);
    const std::vector<TReminderRec> records = fallenBehind(int(state.range(0)));
    IgnoresAll ui;
    for (auto _ : state) {
        state.PauseTiming();
        FillTable(records);
        state.ResumeTiming();
        CheckReminders(ui);
    }
    SetTodayForTesting(std::nullopt);
    state.counters["TargetRatio"] = 3;
}
BENCHMARK(BM_CatchUp)->ArgName("years")->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One move of each reminder, as a catch-up of a single occurrence makes.
void BM_CatchUp_Baseline(benchmark::State& state)
{
    SetTodayForTesting(CatchUpToday);
    const std::vector<TReminderRec> records = fallenBehind(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        FillTable(records);
        state.ResumeTiming();
        for (int slot = 1; slot <= RecCount; ++slot)
            AdvanceReminder(slot);
    }
    SetTodayForTesting(std::nullopt);
}
BENCHMARK(BM_CatchUp_Baseline)->ArgName("years")->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
