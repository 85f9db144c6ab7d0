// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving a full table of 1000 reminders, each beside the plain POSIX calls that
// move the same bytes, measured in the same run so that their ratio holds on a noisy machine.

#include "support/RecordFixtures.h"

#include "Common/DataVersion.h"
#include "Common/ReminderTable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Common;
using namespace TestSupport;

namespace {

// A data file of 1000 reminders in a scratch directory that is the current one.
struct FullDataFile {
    FullDataFile()
    {
        std::vector<TReminderRec> records;
        RecordFields fields;
        fields.frequency = frMonthly;
        fields.notes = std::string(120, 'n');
        for (int i = 0; i < MaxReminders; ++i) {
            fields.text = "Reminder number ";
            fields.text += std::to_string(i + 1);
            records.push_back(MakeRecord(fields));
        }
        bytes = RecordBytes(records);
        WriteFile(DataFileName, bytes);
        FillTable(records);
        Common::DataVersion = 3;
    }
    ~FullDataFile() { Common::DataVersion = 0; }

    ScratchDirectory dir;
    std::string bytes;
};

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

void BM_LoadReminders(benchmark::State& state)
{
    FullDataFile file;
    for (auto _ : state) {
        LoadReminders();
        benchmark::DoNotOptimize(Reminders.data());
    }
    check(RecCount == MaxReminders, "load");
    state.counters["TargetRatio"] = 1.5;
}
BENCHMARK(BM_LoadReminders)->Unit(benchmark::kMicrosecond);

// Reading the same bytes into memory that is already there: the least any load can do.
void BM_LoadReminders_Baseline(benchmark::State& state)
{
    FullDataFile file;
    std::vector<char> buffer(file.bytes.size());
    for (auto _ : state) {
        const int fd = ::open(DataFileName.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t have = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data() + have, buffer.size() - have)) > 0;)
            have += std::size_t(n);
        ::close(fd);
        check(have == buffer.size(), "read");
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_LoadReminders_Baseline)->Unit(benchmark::kMicrosecond);

void BM_SaveReminders(benchmark::State& state)
{
    FullDataFile file;
    for (auto _ : state)
        SaveReminders();
    state.counters["TargetRatio"] = 1.2;
}
BENCHMARK(BM_SaveReminders)->Unit(benchmark::kMicrosecond);

// The same bytes written to a new file in the same directory, synced, renamed over the data
// file, and the directory synced so the rename lasts: what an all-or-nothing save must do.
void BM_SaveReminders_Baseline(benchmark::State& state)
{
    FullDataFile file;
    const std::string temp = DataFileName + ".new";
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        check(::write(fd, file.bytes.data(), file.bytes.size()) == ssize_t(file.bytes.size()), "write");
        check(::fsync(fd) == 0, "fsync");
        ::close(fd);
        check(::rename(temp.c_str(), DataFileName.c_str()) == 0, "rename");
        const int dirFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dirFd);
        ::close(dirFd);
    }
}
BENCHMARK(BM_SaveReminders_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace
