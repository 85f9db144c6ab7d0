// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit3/ReminderPage.h"

#include "Common/Gui/Printer.h"

#include <QApplication>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace Unit3 {

// Prints one reminder as a single page and supplies the note lines for it. MemoDisplayLines takes
// the lines from the memo's own text layout, so the printed notes break where the box breaks them,
// and PrintReminderPage draws the strings it is given at fixed coordinates. Font name, size and
// colour set on the canvas carry over to the following textOut calls, so the order of the setters
// matters.
void PrintReminderPage(const QString& dateText, const QString& reminderText, const QStringList& noteLines)
{
    if (!Gui::ChoosePrinter(QApplication::activeWindow(), QStringLiteral("Reminder.pdf"), 1))
        return;
    Gui::PrintJob job(QStringLiteral("Quorvel – ") + reminderText);
    Gui::Printer& canvas = Gui::ThePrinter();

    canvas.setFontSize(40);
    canvas.setFontColor(Qt::blue);
    canvas.setFontName(QStringLiteral("Black Chancery"));
    canvas.textOut(600, 100, QStringLiteral("Current Reminder"));

    canvas.setFontColor(Qt::black);
    canvas.setFontSize(10);
    canvas.setFontName(QStringLiteral("Times New Roman"));
    canvas.textOut(850, 325, QStringLiteral("from Quorvel, by Brannic"));

    canvas.setFontSize(12);
    canvas.textOut(250, 500, QStringLiteral("Reminder date: ") + dateText);
    canvas.textOut(250, 575, QStringLiteral("Reminder text: ") + reminderText);
    canvas.textOut(250, 650, QStringLiteral("Reminder notes:"));
    // Note n goes at 725 + 75 * n, so the third one (n = 2) is drawn at 875.
    for (qsizetype n = 0; n < noteLines.size(); ++n)
        canvas.textOut(300, int(725 + 75 * n), noteLines[n]);

    job.close();
}

QStringList MemoDisplayLines(const QPlainTextEdit& memo)
{
    QStringList lines;
    const QTextDocument* document = memo.document();
    // The plain-text layout lays blocks out lazily, as they scroll into view.
    const auto* layout = qobject_cast<const QPlainTextDocumentLayout*>(document->documentLayout());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (layout)
            layout->ensureBlockLayout(block);
        const QString text = block.text();
        const QTextLayout* blockLayout = block.layout();
        // A block without laid-out lines goes in whole, so its text is not lost.
        if (!blockLayout || blockLayout->lineCount() == 0) {
            lines.append(text);
            continue;
        }
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            lines.append(text.mid(line.textStart(), line.textLength()));
        }
    }
    // Drops one empty line at most: "a", "", "" becomes "a", "", and an empty memo gives an empty
    // list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace Unit3
