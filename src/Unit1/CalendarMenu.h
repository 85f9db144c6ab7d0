// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reminder list's context menu: export to and import from iCalendar files.

#include <QString>

#include <functional>

namespace Unit1 {

class TfrmGrid;

// Gives the list its context menu, PopupMenu1, opened by a right click and by the menu key.
void InstallCalendarMenu(TfrmGrid& window);

// Asks for a file, then writes every live reminder to it, or adds its events to the table and
// rebuilds the list; both end with what happened in an information box.
void ExportToICalendar(TfrmGrid& window);
void ImportFromICalendar(TfrmGrid& window);

// Tests answer the file dialogs: the chosen name, empty for Cancel. save tells the two apart.
void SetCalendarFileChooserForTesting(std::function<QString(bool save)> chooser);

} // namespace Unit1
