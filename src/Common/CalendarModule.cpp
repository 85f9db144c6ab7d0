// SPDX-License-Identifier: GPL-3.0-or-later
// The module's side: the mapping linked in, its errors handed back as data.
#include "Common/CalendarModule.h"

#include <span>

namespace Common {
namespace {

// result is assigned only once ExportCalendar has returned, so a throw on the way leaves the
// caller's object as it was and is reported through failure.
void exportCalendar(const TReminderRec* records, std::size_t count, std::time_t stamp, CalendarExport& result,
                    ModuleFailure& failure)
{
    CatchFailure(failure, [&] { result = ExportCalendar(std::span(records, count), stamp); });
}

void parseCalendar(std::string_view text, const std::string& fileName, CalendarModule::Progress* progress,
                   void* context, CalendarImport& result, ModuleFailure& failure)
{
    CatchFailure(failure, [&] {
        // Stays empty when progress is null, which ParseCalendar receives just as it does its
        // default argument.
        ImportProgress told;
        if (progress)
            told = [progress, context](std::size_t done, std::size_t total) { return progress(context, done, total); };
        try {
            result = ParseCalendar(text, fileName, told);
        } catch (const EImportCancelled&) {
            // Caught here because EImportCancelled is also an ECalendarError and would otherwise
            // count as an ordinary failure. The kind is enough: the client builds the exception
            // anew from its own fileName.
            failure.kind = ModuleFailure::Cancelled;
        }
    });
}

constexpr CalendarModule Functions{exportCalendar, parseCalendar};

} // namespace
} // namespace Common

const Common::CalendarModule* quorvel_calendar_module()
{
    return &Common::Functions;
}
