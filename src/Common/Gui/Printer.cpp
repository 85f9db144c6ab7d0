#include "Common/Gui/Printer.h"

#include "Common/Gui/RecordText.h"

#include <QPrintDialog>

#include <memory>
#include <stdexcept>

namespace Gui {
namespace {

std::unique_ptr<Printer>& printerSlot()
{
    static std::unique_ptr<Printer> printer;
    return printer;
}

std::optional<PrintDialogAnswer>& scriptedAnswer()
{
    static std::optional<PrintDialogAnswer> answer;
    return answer;
}

// A PDF has no dots of its own; 300 per inch lays the page out as on a common office printer.
constexpr int PdfDotsPerInch = 300;

void useOutputFile(QPrinter& printer, const QString& file, int dotsPerInch)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setResolution(dotsPerInch);
}

} // namespace

Printer::Printer()
    : printer_(QPrinter::HighResolution)
    // The printer's own text font until a printout sets another.
    , font_(QStringLiteral("MS Sans Serif"), 8)
    , color_(Qt::black)
{
}

void Printer::setFontName(const QString& name)
{
    font_.setFamily(name);
    applyFont();
}

void Printer::setFontSize(int points)
{
    font_.setPointSize(points);
    applyFont();
}

void Printer::setFontColor(const QColor& color)
{
    color_ = color;
    applyFont();
}

void Printer::applyFont()
{
    if (!painter_.isActive())
        return;
    painter_.setFont(font_);
    painter_.setPen(color_);
}

void Printer::textOut(int x, int y, const QString& text)
{
    if (!painter_.isActive())
        throw std::runtime_error("Printer is not printing");
    // Text starting below the printable area is not printed; the clip cuts the rest.
    if (y >= printer_.height())
        return;
    painter_.drawText(x, y + painter_.fontMetrics().ascent(), text);
}

void Printer::beginJob()
{
    if (painter_.isActive())
        throw std::runtime_error("Printing in progress");
    if (!painter_.begin(&printer_)) {
        const QString target = printer_.outputFileName().isEmpty()
            ? QStringLiteral("The printer \"%1\" could not begin the print job.").arg(printer_.printerName())
            : QStringLiteral("Cannot print to the file \"%1\".").arg(printer_.outputFileName());
        throw std::runtime_error(ToRecord(target));
    }
    painter_.setClipRect(0, 0, printer_.width(), printer_.height());
    applyFont();
    x_ = 0;
    y_ = 0;
    pendingPages_ = 0;
}

void Printer::endJob()
{
    painter_.end();
}

void Printer::write(const QString& text)
{
    QString run;
    for (QChar ch : text) {
        if (ch == u'\r')
            continue;
        if (ch == u'\n') {
            writeRun(run);
            run.clear();
            endLine();
            continue;
        }
        run.append(ch);
    }
    writeRun(run);
}

void Printer::writeRun(const QString& run)
{
    if (!painter_.isActive())
        throw std::runtime_error("Printer is not printing");
    const QFontMetrics metrics = painter_.fontMetrics();
    const int lineWidth = printer_.width();
    QString rest = run;
    while (!rest.isEmpty()) {
        // The longest start of the text that fits into what is left of the line.
        qsizetype lo = 0;
        qsizetype hi = rest.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (x_ + metrics.horizontalAdvance(rest.left(mid)) <= lineWidth)
                lo = mid;
            else
                hi = mid - 1;
        }
        if (lo == 0) {
            if (x_ > 0) {
                endLine();
                continue;
            }
            lo = 1;   // not even one character fits a whole line: print it anyway
        }
        const QString piece = rest.left(lo);
        startPendingPages();
        textOut(x_, y_, piece);
        x_ += metrics.horizontalAdvance(piece);
        rest.remove(0, lo);
        if (!rest.isEmpty())
            endLine();
    }
}

void Printer::endLine()
{
    if (!painter_.isActive())
        throw std::runtime_error("Printer is not printing");
    const int lineHeight = painter_.fontMetrics().lineSpacing();
    x_ = 0;
    y_ += lineHeight;
    if (y_ + lineHeight > printer_.height()) {
        // The sheet is fed when text arrives for it, so empty lines at the end of a
        // printout do not send out a blank sheet.
        ++pendingPages_;
        y_ = 0;
    }
}

void Printer::startPendingPages()
{
    for (; pendingPages_ > 0; --pendingPages_) {
        if (!printer_.newPage())
            throw std::runtime_error("The printer could not begin a new page.");
    }
}

Printer& ThePrinter()
{
    std::unique_ptr<Printer>& printer = printerSlot();
    if (!printer)
        printer = std::make_unique<Printer>();
    return *printer;
}

bool ChoosePrinter(QWidget* parent)
{
    QPrinter& printer = ThePrinter().device();
    if (const std::optional<PrintDialogAnswer>& answer = scriptedAnswer()) {
        if (answer->accepted)
            useOutputFile(printer, answer->pdfFile, answer->dotsPerInch);
        return answer->accepted;
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    // The printouts always print every page.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setResolution(PdfDotsPerInch);
    return true;
}

void SetPrintDialogAnswerForTesting(std::optional<PrintDialogAnswer> answer)
{
    scriptedAnswer() = std::move(answer);
}

void ReleasePrinter()
{
    printerSlot().reset();
}

} // namespace Gui
