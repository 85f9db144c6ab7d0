// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1/DueNotification.h"

#include "Common/Gui/DesktopNotifier.h"
#include "Common/Gui/RecordText.h"
#include "Common/NoticeMemory.h"
#include "Common/ReminderTable.h"

#include <cstdio>
#include <exception>

namespace Unit1 {

// The set is remembered only after show succeeds, so a NoServer result leaves it unrecorded and a
// later call tries again.
NoticeOutcome SendDueNotice(Gui::DesktopNotifier& notifier, const std::vector<Common::DueReminder>& due)
{
    // Asked first, so a set already notified today costs no connection.
    if (Common::NoticeMemory(Common::DataFileName).AllNotified(due, Common::Today()))
        return NoticeOutcome::NotifiedAlready;
    if (!notifier.connectToServer())
        return NoticeOutcome::NoServer;
    // Made only once connected, since the notice depends on whether the server has buttons.
    const Common::DueNotice notice = Common::MakeDueNotice(due, notifier.serverHasButtons());
    QStringList lines;
    for (const std::string& line : notice.lines)
        lines << Gui::FromRecord(line);
    if (!notifier.show(Gui::FromRecord(notice.summary), lines))
        return NoticeOutcome::NoServer;
    RememberNotified(due);
    return NoticeOutcome::Sent;
}

void RememberNotified(const std::vector<Common::DueReminder>& due)
{
    // By now SendDueNotice has shown the notice, so a failed write is reported here and the
    // outcome stays Sent.
    try {
        Common::NoticeMemory(Common::DataFileName).Remember(due, Common::Today());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvel: %s; the same reminders may be notified again today\n", e.what());
    }
}

} // namespace Unit1
