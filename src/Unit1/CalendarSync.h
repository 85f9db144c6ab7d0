// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list's sync commands: "Sync with calendar…" and "Sync now". The sync itself runs in the
// sync program (quorvel --sync) while the window holds the data file's lock.

#include <QString>

#include <functional>
#include <optional>

class QMenu;

namespace Unit1 {

class TfrmGrid;

void AddSyncCommands(QMenu& menu, TfrmGrid& window);

// Asks for the calendar's address, the user and the password, then syncs.
void SyncWithCalendar(TfrmGrid& window);
// Syncs with the calendar set before; asks for one when none is. Conflicts are offered one by
// one: "Keep Quorvel's", "Keep the server's" or "Keep both". The result ends in a box.
void SyncNow(TfrmGrid& window);

struct CalendarAccount {
    QString url;
    QString user;
    QString password;
};

// Tests answer the account dialog: what it would give, nothing for Cancel.
void SetCalendarAccountDialogForTesting(std::function<std::optional<CalendarAccount>(const CalendarAccount&)> dialog);

} // namespace Unit1
