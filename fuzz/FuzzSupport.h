// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fuzz targets share: a failed property aborts with its text, the data file lives in
// a scratch directory (on tmpfs when there is one, so the synced saves stay cheap), and two
// records are compared by what their fields mean rather than by their bytes.

#include "Common/Record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace FuzzSupport {

[[noreturn]] inline void Fail(const char* property, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, property);
    std::abort();
}

#define FUZZ_CHECK(cond) ((cond) ? void(0) : ::FuzzSupport::Fail(#cond, __FILE__, __LINE__))

// Makes a fresh directory the current one for the rest of the process, removed at exit.
// Paths given to the fuzzer on its command line must therefore be absolute.
inline void EnterScratchDirectory()
{
    static std::string path;
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    path = std::string(base) + "/quorvel-fuzz-XXXXXX";
    if (!::mkdtemp(path.data()) || ::chdir(path.c_str()) != 0) {
        std::perror("scratch directory");
        std::abort();
    }
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    });
}

// Every field a reader looks at: strings up to their clamped length, flags as on or off.
inline bool SameMeaning(const Common::TReminderRec& a, const Common::TReminderRec& b)
{
    bool same = a.isDeleted() == b.isDeleted() && a.RecVersion == b.RecVersion
        && a.ReminderText.view() == b.ReminderText.view() && a.ReminderType == b.ReminderType
        && a.StartDate.view() == b.StartDate.view() && a.EndDate.view() == b.EndDate.view()
        && a.Frequency == b.Frequency && a.FreqInt == b.FreqInt && a.NoticeDays == b.NoticeDays
        && a.Notes.view() == b.Notes.view();
    for (int i = 1; same && i <= a.WeekDays.size(); ++i)
        same = a.WeekDays.isOn(i) == b.WeekDays.isOn(i);
    for (int i = 1; same && i <= a.MonthDays.size(); ++i)
        same = a.MonthDays.isOn(i) == b.MonthDays.isOn(i);
    return same;
}

// True when the records differ at most in their Deleted byte and their StartDate bytes, the
// two fields the repeat rules and the check run may write.
inline bool OnlyDateAndMarkDiffer(const Common::TReminderRec& a, const Common::TReminderRec& b)
{
    using Common::TReminderRec;
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    const std::size_t start = offsetof(TReminderRec, StartDate), end = offsetof(TReminderRec, EndDate);
    return std::memcmp(pa + 1, pb + 1, start - 1) == 0
        && std::memcmp(pa + end, pb + end, Common::RecordSize - end) == 0;
}

} // namespace FuzzSupport
