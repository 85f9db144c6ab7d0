#pragma once
// The printer: the print dialog, a page canvas that draws at device positions, and a
// line-oriented text output. One printer serves the whole run, so the canvas font that one
// printout sets is still there for the next.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <optional>

class QWidget;

namespace Gui {

class Printer {
public:
    Printer();

    // The printer the last confirmed print dialog chose.
    QPrinter& device() { return printer_; }

    // Page canvas. Positions are device dots from the top-left of the printable area,
    // never scaled to the resolution; font sizes are points.
    void setFontName(const QString& name);
    void setFontSize(int points);
    void setFontColor(const QColor& color);
    const QFont& font() const { return font_; }
    // Draws the text with its top-left corner at (x, y). Only while a job is open.
    void textOut(int x, int y, const QString& text);

    // Text output. beginJob throws std::runtime_error when the job cannot begin.
    void beginJob();
    void endJob();
    bool jobOpen() const { return painter_.isActive(); }
    // Writes at the current position in the canvas font: a line feed ends the line, a
    // carriage return is dropped, and a text too wide for the line breaks after the last
    // character that fits.
    void write(const QString& text);
    // Moves one line height down; starts a new page when the next line would not fit.
    void endLine();
    void writeLine(const QString& text) { write(text); endLine(); }

private:
    void writeRun(const QString& run);
    void startPendingPages();
    void applyFont();

    QPrinter printer_;
    QPainter painter_;
    QFont font_;
    QColor color_;
    int x_ = 0;
    int y_ = 0;
    int pendingPages_ = 0;   // pages the lines have moved on to, not yet begun
};

// The one printer of the run.
Printer& ThePrinter();

// Shows the print dialog; true when the user confirms, and the printer chosen there is the
// one printed on. False when cancelled.
bool ChoosePrinter(QWidget* parent);

// Opens the text output for one printout. If an error stops the printout before close(),
// the job is still ended, so what was written is printed and the printer is free again.
class PrintJob {
public:
    PrintJob() { ThePrinter().beginJob(); }
    ~PrintJob() { close(); }
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    void close()
    {
        if (ThePrinter().jobOpen())
            ThePrinter().endJob();
    }
};

// The print dialog's answer in tests: cancelled, or confirmed with a printer that writes a
// PDF file at the given resolution. nullopt shows the real dialog again.
struct PrintDialogAnswer {
    bool accepted = false;
    QString pdfFile;
    int dotsPerInch = 300;

    static PrintDialogAnswer Cancelled() { return {}; }
    static PrintDialogAnswer ToPdf(const QString& file, int dpi = 300) { return {true, file, dpi}; }
};
void SetPrintDialogAnswerForTesting(std::optional<PrintDialogAnswer> answer);

// Drops the printer; the next use makes a fresh one with the default canvas font, as at
// program start.
void ReleasePrinter();

} // namespace Gui
