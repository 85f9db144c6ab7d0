// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The iCalendar mapping as the program's module libquorvel-calendar.so, so that only an export
// or an import loads libical: the table of functions its one entry point gives.

#include "Common/CalendarMapping.h"
#include "Common/PrivateModule.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace Common {

inline constexpr char CalendarModuleFile[] = "libquorvel-calendar.so";
inline constexpr char CalendarModuleEntry[] = "quorvel_calendar_module";

struct CalendarModule {
    // What ImportProgress answers, as a plain function and its context.
    using Progress = bool(void* context, std::size_t done, std::size_t total);

    void (*exportCalendar)(const TReminderRec* records, std::size_t count, std::time_t stamp, CalendarExport& result,
                           ModuleFailure& failure);
    // A stop asked for by progress comes back as ModuleFailure::Cancelled.
    void (*parseCalendar)(std::string_view text, const std::string& fileName, Progress* progress, void* context,
                          CalendarImport& result, ModuleFailure& failure);
};

} // namespace Common

extern "C" __attribute__((visibility("default"))) const Common::CalendarModule* quorvel_calendar_module();
