// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the mapping: CalendarMapping.h's functions, carried out by the module,
// which is loaded at the first of them.
#include "Common/CalendarModule.h"

#include <exception>

namespace Common {
namespace {

const CalendarModule& mapping()
{
    return LoadModule<CalendarModule, ECalendarError>(CalendarModuleFile, CalendarModuleEntry);
}

} // namespace

void RequireCalendarMapping()
{
    mapping();
}

CalendarExport ExportCalendar(std::span<const TReminderRec> records, std::time_t stamp)
{
    CalendarExport result;
    ModuleFailure failure;
    mapping().exportCalendar(records.data(), records.size(), stamp, result, failure);
    ThrowFailure<ECalendarError>(failure);
    return result;
}

CalendarImport ParseCalendar(std::string_view text, const std::string& fileName, const ImportProgress& progress)
{
    // What the caller's progress throws must not cross the module: it stops the import and is
    // thrown again here.
    struct Relay {
        const ImportProgress& progress;
        std::exception_ptr error;
    } relay{progress, {}};
    const auto tell = [](void* context, std::size_t done, std::size_t total) {
        auto& r = *static_cast<Relay*>(context);
        try {
            return r.progress(done, total);
        } catch (...) {
            r.error = std::current_exception();
            return false;
        }
    };
    CalendarImport result;
    ModuleFailure failure;
    mapping().parseCalendar(text, fileName, progress ? +tell : nullptr, &relay, result, failure);
    if (relay.error)
        std::rethrow_exception(relay.error);
    if (failure.kind == ModuleFailure::Cancelled)
        throw EImportCancelled(fileName);
    ThrowFailure<ECalendarError>(failure);
    return result;
}

} // namespace Common
