// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/ImportIntoTable.h"

#include "Common/CalendarFile.h"
#include "Common/ReminderTable.h"

namespace Common {

CalendarImport ImportCalendarFile(const std::string& path, const ImportProgress& progress)
{
    CalendarImport result = ParseCalendar(ReadCalendarFile(path), path, progress);
    const int room = MaxReminders - RecCount;
    if (int(result.reminders.size()) > room)
        throw ECalendarError(path + " holds " + std::to_string(result.reminders.size())
                             + " reminders, but the table has room for only " + std::to_string(room)
                             + " more; nothing was imported");
    // Nothing to add changes nothing, and makes no data file where there was none.
    if (result.reminders.empty())
        return result;
    ChangeTableAndSave([&result] {
        for (const TReminderRec& r : result.reminders)
            Reminders[++RecCount] = r;
    });
    return result;
}

} // namespace Common
