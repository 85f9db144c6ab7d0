// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reminder list's context menu: Undo and the list's commands with their shortcuts, export
// to and import from iCalendar files, and the sync with a calendar server (CalendarSync.h);
// an iCalendar file dropped onto the list is imported.

#include <QString>
#include <QStringList>

#include <functional>

namespace Unit1 {

class TfrmGrid;

// Gives the list its context menu, PopupMenu1, opened by a right click, the menu key and
// Shift+F10, and lets it take dropped calendar files.
void InstallListMenu(TfrmGrid& window);

// Asks for a file, then writes every live reminder to it, or adds its events to the table and
// rebuilds the list; both end with what happened in an information box.
void ExportToICalendar(TfrmGrid& window);
void ImportFromICalendar(TfrmGrid& window);
// Adds the events of `file` to the table, as the menu's import does once a file is chosen.
void ImportCalendar(TfrmGrid& window, const QString& file);

// A report for an information box: its lines, the last one (the summary) always shown, and as
// many before it as the screen takes.
QString ReportText(const QStringList& lines);

// Tests answer the file dialogs: the chosen name, empty for Cancel. save tells the two apart.
void SetCalendarFileChooserForTesting(std::function<QString(bool save)> chooser);

} // namespace Unit1
