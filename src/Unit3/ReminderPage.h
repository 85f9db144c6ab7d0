// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printed page of the current-reminder dialog.

#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace Unit3 {

// Asks for the printer, then prints the one page: title, credit line, date, text and the
// notes lines a quarter inch apart. Cancelling the dialog prints nothing.
void PrintReminderPage(const QString& dateText, const QString& reminderText, const QStringList& noteLines);

// The memo's lines as the box shows them: split at line breaks and at its word-wrap points;
// an empty last line does not count.
QStringList MemoDisplayLines(const QPlainTextEdit& memo);

} // namespace Unit3
