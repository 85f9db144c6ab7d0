// SPDX-License-Identifier: GPL-3.0-or-later
// Export and import of a calendar of 1000 reminders of every rule, most of them listing their
// dates: the time beside a baseline in the same run, and the peak memory of a process that does
// nothing else (PeakMiB, against TargetPeakMiB).

#include "support/RecordFixtures.h"

#include "Common/CalendarFile.h"
#include "Common/CalendarMapping.h"
#include "Common/ImportIntoTable.h"
#include "Common/NextOccurrence.h"
#include "Common/ReminderTable.h"

#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Common;
using namespace TestSupport;

namespace {

constexpr double TargetPeakMiB = 64;

// Each rule in turn, from dates that make most of them list their dates (a day later months
// lack, a start off the pattern).
std::vector<TReminderRec> everyRule()
{
    struct Rule { std::uint8_t frequency; const char* start; std::int32_t freqInt; };
    const Rule rules[] = {
        {frOneTime, "01/31/2025", 1},      {frDaily, "01/31/2025", 1},        {frWeekly, "01/31/2025", 1},
        {frBiWeekly, "01/31/2025", 1},     {frMonthly, "01/31/2025", 1},      {frLastDayOfMonth, "01/15/2025", 1},
        {frSemiAnnually, "08/31/2025", 1}, {frAnnually, "02/29/2024", 1},     {frEveryNDays, "01/31/2025", 3},
        {frEveryNWeeks, "01/31/2025", 2},  {frEveryNMonths, "01/31/2025", 5}, {frEveryNYears, "02/29/2024", 4},
        {frNTimesPerWeek, "01/31/2025", 1}, {frNTimesPerMonth, "01/31/2025", 1},
    };
    std::vector<TReminderRec> out;
    for (int i = 0; i < MaxReminders; ++i) {
        const Rule& rule = rules[i % std::size(rules)];
        RecordFields fields;
        fields.text = "Reminder " + std::to_string(i + 1);
        fields.start = rule.start;
        fields.end = "12/31/9999";
        fields.frequency = rule.frequency;
        fields.freqInt = rule.freqInt;
        fields.noticeDays = i % 8;
        fields.notes = "Notes of reminder " + std::to_string(i + 1);
        TReminderRec r = MakeRecord(fields);
        r.WeekDays[2] = r.WeekDays[5] = 1;   // Monday and Thursday; the 31st is a Friday
        r.MonthDays[1] = r.MonthDays[30] = 1;
        out.push_back(r);
    }
    return out;
}

constexpr const char* AloneVariable = "QUORVEL_CALENDAR_ALONE";

constexpr const char* PeakFile = "peak-kib.txt";

// The peak memory, in MiB, of this program started afresh to do one thing (export or import)
// and end, as that process itself saw it after the start (the kernel's count for the finished
// child would take in the pages it shared with this one before it started afresh).
void reportPeak(benchmark::State& state, const char* what)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv(AloneVariable, what, 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::execl(self.c_str(), self.c_str(), "--benchmark_filter=^CalendarAlone/", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream peak(PeakFile);
    double kib = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !(peak >> kib))
        state.SkipWithError("the process measured alone failed");
    state.counters["PeakMiB"] = kib / 1024.0;
    state.counters["TargetPeakMiB"] = TargetPeakMiB;
}

struct Calendar {
    Calendar()
    {
        FillTable(everyRule());
        text = ExportCalendar(UsedSlots(), 0).text;
        RecCount = 0;
        WriteFile("calendar.ics", text);
    }
    ScratchDirectory dir;
    std::string text;
};

void BM_ExportCalendar(benchmark::State& state)
{
    ScratchDirectory dir;   // where the process measured alone leaves its figure
    FillTable(everyRule());
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportCalendar(UsedSlots(), 0).text.size());
    reportPeak(state, "export");
}

// The dates alone: each reminder's rule applied as often as the export lists dates, and each
// date written as its text.
void BM_ExportCalendar_Baseline(benchmark::State& state)
{
    const std::vector<TReminderRec> records = everyRule();
    for (auto _ : state) {
        std::string text;
        for (const TReminderRec& r : records) {
            Date d = ParseDateText(r.StartDate.view());
            for (int n = 0; n < MaxListedDates; ++n) {
                const auto next = NextRuleDate(r, d);
                if (!next || *next <= d)
                    break;
                d = *next;
                text += FormatDateText(d);
            }
        }
        benchmark::DoNotOptimize(text.size());
    }
}

void BM_ImportCalendar(benchmark::State& state)
{
    Calendar calendar;
    for (auto _ : state) {
        RecCount = 0;
        benchmark::DoNotOptimize(ParseCalendar(calendar.text, "calendar.ics").reminders.size());
    }
    reportPeak(state, "import");
}

// libical reading the same text into its tree of components, and freeing it.
void BM_ImportCalendar_Baseline(benchmark::State& state)
{
    Calendar calendar;
    for (auto _ : state) {
        icalcomponent* tree = icalparser_parse_string(calendar.text.c_str());
        benchmark::DoNotOptimize(tree);
        icalcomponent_free(tree);
    }
}

// In the process started to do one thing alone: the export of the table, or the import of the
// calendar file the starting process wrote into the current directory into an empty table.
const bool alone = [] {
    const char* what = std::getenv(AloneVariable);
    if (what)
        benchmark::RegisterBenchmark("CalendarAlone", [export_ = std::string(what) == "export"](benchmark::State& state) {
            for (auto _ : state) {
                if (export_) {
                    FillTable(everyRule());
                    benchmark::DoNotOptimize(ExportCalendar(UsedSlots(), 0).text.size());
                } else {
                    RecCount = 0;
                    benchmark::DoNotOptimize(ImportCalendarFile("calendar.ics").added);
                }
            }
            // VmHWM: the most this process has held since it started.
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmHWM:", 0) == 0)
                    std::ofstream(PeakFile) << std::stod(line.substr(6)) << '\n';
        })->Iterations(1);
    return what != nullptr;
}();

BENCHMARK(BM_ExportCalendar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCalendar_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCalendar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCalendar_Baseline)->Unit(benchmark::kMillisecond);

} // namespace
