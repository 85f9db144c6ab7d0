// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/TableExport.h"

#include "Common/Errors.h"
#include "Common/ReminderIdentity.h"
#include "Common/ReminderTable.h"

namespace Common {

// Turns the reminder table into calendar text and words the outcome. The mapping check comes
// before the save, so a failed check leaves the data file unwritten, and the slots are exported
// only after the save has succeeded.
CalendarExport ExportTable(std::time_t stamp)
{
    RequireCalendarMapping();
    try {
        SaveMissingIdentities(ProgramData);
    } catch (const EInOutError& e) {
        throw ECalendarError(DataFileName + ": " + e.what()
                             + "; the reminders' calendar identities must be saved before an export");
    }
    return ExportCalendar(UsedSlots(), stamp);
}

std::string ExportSummary(const CalendarExport& result, const std::string& where)
{
    // Only a count of exactly 1 takes the singular; 0 gives "0 reminders".
    return "Exported " + std::to_string(result.exported) + (result.exported == 1 ? " reminder to " : " reminders to ")
        + where;
}

} // namespace Common
