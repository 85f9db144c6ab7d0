// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printer as the printouts see it: the print dialog, a page canvas that draws at fixed
// positions, and a line-oriented text output. One printer serves the whole run, so the canvas
// font that one printout sets is still there for the next. What a printout writes is laid out
// and sent when its job ends (PrintDevice.h).

#include "Common/Gui/PrintDevice.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <climits>
#include <optional>
#include <vector>

class QWidget;

namespace Gui {

class Printer {
public:
    Printer();

    // Page canvas. Positions are canvas dots (CanvasDotsPerInch) from the top-left of the
    // printable area; font sizes are points.
    void setFontName(const QString& name);
    void setFontSize(int points);
    void setFontColor(const QColor& color);
    const QFont& font() const { return font_; }
    // Draws the text with its top-left corner at (x, y). Only while a job is open.
    void textOut(int x, int y, const QString& text);

    // Text output. The title names the job on the queue and in a PDF.
    void beginJob(const QString& title);
    // Sends the pages in the range and order the dialog chose, as many times as the device
    // leaves copies to the program. Throws std::runtime_error when the printer fails.
    void endJob();
    bool jobOpen() const { return open_; }
    // Writes at the current position in the canvas font: a line feed ends the line, a
    // carriage return is dropped, and a text too wide for the line breaks after the last
    // character that fits.
    void write(const QString& text);
    // Moves one line height down; starts a new page when the next line would not fit.
    void endLine();
    void writeLine(const QString& text) { write(text); endLine(); }
    // Writes text as a block `spaces` spaces in: every line of it, after a line feed or where
    // a line too wide breaks, starts there. Then ends the line.
    void writeIndented(int spaces, const QString& text);

private:
    void add(PrintStep::Kind kind, const QString& text = {}, QPoint at = {}, int spaces = 0);

    QFont font_;
    QColor color_;
    bool open_ = false;
    QString title_;
    std::vector<PrintStep> steps_;   // recorded while the job is open, sent at its end
};

// The one printer of the run.
Printer& ThePrinter();

// Shows the print dialog; true when the user confirms, and the printer chosen there is the
// one printed on. False when cancelled. Print to File offers fileName in the documents
// folder; the page range goes up to lastPage.
bool ChoosePrinter(QWidget* parent, const QString& fileName, int lastPage = INT_MAX);

// Opens the text output for one printout. If an error stops the printout before close(),
// the job is still ended, so what was written is printed and the printer is free again.
class PrintJob {
public:
    explicit PrintJob(const QString& title) { ThePrinter().beginJob(title); }
    ~PrintJob()
    {
        // Only reached without close() when an error is on its way out; that one is reported.
        try {
            close();
        } catch (...) {
        }
    }
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    void close()
    {
        if (ThePrinter().jobOpen())
            ThePrinter().endJob();
    }
};

// The print dialog's answer in tests; nullopt shows the real dialog again.
void SetPrintDialogAnswerForTesting(std::optional<PrintDialogAnswer> answer);

// Drops the printer; the next use makes a fresh one with the default canvas font, as at
// program start.
void ReleasePrinter();

} // namespace Gui
