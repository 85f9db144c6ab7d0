// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop notice of the reminders due today, as the timed check and the open main window
// send it: once a day for the same set.

#include "Common/DueReminders.h"
#include "Common/Gui/DesktopNotifier.h"

#include <vector>

namespace Unit1 {

enum class NoticeOutcome { Sent, NotifiedAlready, NoServer };

// Sends the notice of `due` through `notifier` unless every one of them was notified today,
// and remembers them once it is shown.
NoticeOutcome SendDueNotice(Gui::DesktopNotifier& notifier, const std::vector<Common::DueReminder>& due);

// Remembers `due` as brought before the user today. A memory that cannot be kept only means
// notifying again; standard error says so.
void RememberNotified(const std::vector<Common::DueReminder>& due);

} // namespace Unit1
