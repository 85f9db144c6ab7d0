// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printer itself: the print dialog, and a printout laid out on the chosen printer's pages
// and sent. The text output of Printer.h records what a printout writes and hands it over
// whole, so that only printing loads Qt's printing library: in the program these functions are
// those of PrintModule.h, which load the module the first time.

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace Gui {

// Every printer gets the same page: positions are dots of this canvas, scaled to the device's
// own resolution, whatever the driver reports.
inline constexpr int CanvasDotsPerInch = 300;

// One step of a printout, in the canvas font and colour of the moment it was written.
struct PrintStep {
    enum Kind { TextOut, Write, EndLine, WriteIndented };
    Kind kind = EndLine;
    QFont font;
    QColor color;
    QPoint at;        // TextOut's top-left corner, in canvas dots
    int spaces = 0;   // WriteIndented's indent
    QString text;
};

// The print dialog's answer in tests: cancelled, or confirmed with a printer that writes a
// PDF file at the given resolution. nullopt shows the real dialog.
struct PrintDialogAnswer {
    bool accepted = false;
    QString pdfFile;
    int dotsPerInch = 300;

    static PrintDialogAnswer Cancelled() { return {}; }
    static PrintDialogAnswer ToPdf(const QString& file, int dpi = 300) { return {true, file, dpi}; }
};

// Shows the print dialog, or takes the tests' answer; true when the user confirms, and the
// printer chosen there is the one printed on. One printer serves the whole run, so a queue
// chosen before stays chosen.
bool ChoosePrintDevice(QWidget* parent, const QString& fileName, int lastPage,
                       const std::optional<PrintDialogAnswer>& answer);

// Lays the steps out on the chosen printer's pages and sends the pages in the range and order
// the dialog chose. Throws std::runtime_error (its text in record text) when the printer fails.
void PrintSteps(const QString& title, const std::vector<PrintStep>& steps);

// The printable area of the chosen printer's page, in points from the paper's corner.
QRectF PrintableArea();

// Drops the printer; the next print starts from the system's default one.
void ReleasePrintDevice();

} // namespace Gui
