// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/TableExport.h"

#include "Common/Errors.h"
#include "Common/ReminderIdentity.h"
#include "Common/ReminderTable.h"

namespace Common {

CalendarExport ExportTable(std::time_t stamp)
{
    try {
        SaveMissingIdentities(ProgramData);
    } catch (const EInOutError& e) {
        throw ECalendarError(DataFileName + ": " + e.what()
                             + "; the reminders' calendar identities must be saved before an export");
    }
    return ExportCalendar(UsedSlots(), stamp);
}

} // namespace Common
