// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/Printer.h"

#include "Common/CodePage.h"

#include <QDir>
#include <QPainter>
#include <QPrintDialog>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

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

// Errors travel as record text; a printer or file name may hold characters it lacks.
std::string messageText(const QString& text)
{
    std::string bytes;
    for (const char32_t c : text.toStdU32String())
        bytes += char(Common::ByteFromChar(c).value_or('?'));
    return bytes;
}

QString documentsFile(const QString& name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(name);
}

} // namespace

Printer::Printer()
    : printer_(QPrinter::HighResolution)
    // The printer's own text font until a printout sets another.
    , font_(QStringLiteral("MS Sans Serif"), 8)
    , color_(Qt::black)
{
    printer_.setCreator(QStringLiteral("Quorvel"));
}

void Printer::setFontName(const QString& name)
{
    font_.setFamily(name);
}

void Printer::setFontSize(int points)
{
    font_.setPointSize(points);
}

void Printer::setFontColor(const QColor& color)
{
    color_ = color;
}

void Printer::requireOpen() const
{
    if (!open_)
        throw std::runtime_error("Printer is not printing");
}

QSizeF Printer::canvasSize() const
{
    return printer_.pageLayout().paintRect(QPageLayout::Inch).size() * CanvasDotsPerInch;
}

// The painter is scaled from canvas dots to device dots, so a font is shrunk by the same
// factor beforehand to keep its size in points.
QFont Printer::deviceFont(const QFont& font) const
{
    QFont scaled(font);
    scaled.setPointSizeF(font.pointSizeF() * CanvasDotsPerInch / printer_.resolution());
    return scaled;
}

// The canvas font's measures in canvas dots, the same on every device.
QFontMetricsF Printer::metrics() const
{
    return QFontMetricsF(deviceFont(font_), &printer_);
}

void Printer::textOut(int x, int y, const QString& text)
{
    requireOpen();
    // Text starting below the printable area is not printed; the clip cuts the rest.
    if (y >= canvasSize().height())
        return;
    pages_.back().push_back({font_, color_, QPointF(x, y + metrics().ascent()), text});
}

void Printer::beginJob(const QString& title)
{
    if (open_)
        throw std::runtime_error("Printing in progress");
    printer_.setDocName(title);
    pages_.assign(1, {});
    open_ = true;
    x_ = 0;
    y_ = 0;
    pendingPages_ = 0;
}

std::vector<int> Printer::pagesToSend(int count) const
{
    std::vector<int> chosen;
    for (int page = 1; page <= count; ++page) {
        if (printer_.printRange() != QPrinter::PageRange || printer_.pageRanges().contains(page))
            chosen.push_back(page);
    }
    if (chosen.empty())
        throw std::runtime_error(messageText(QStringLiteral("None of the pages chosen is in the printout (pages 1 to %1).").arg(count)));
    // Neither a queue nor a PDF turns the order round; Qt leaves that to the program.
    if (printer_.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(chosen.begin(), chosen.end());
    // A queue makes the copies itself; a PDF leaves them to the program.
    const int copies = printer_.supportsMultipleCopies() ? 1 : std::max(1, printer_.copyCount());
    std::vector<int> sequence;
    if (printer_.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            sequence.insert(sequence.end(), chosen.begin(), chosen.end());
    } else {
        for (int page : chosen)
            sequence.insert(sequence.end(), std::size_t(copies), page);
    }
    return sequence;
}

void Printer::endJob()
{
    requireOpen();
    open_ = false;
    const std::vector<std::vector<Item>> pages = std::exchange(pages_, {});
    const std::vector<int> sequence = pagesToSend(int(pages.size()));

    QPainter painter;
    if (!painter.begin(&printer_)) {
        const QString target = printer_.outputFileName().isEmpty()
            ? QStringLiteral("The printer \"%1\" could not begin the print job.").arg(printer_.printerName())
            : QStringLiteral("Cannot print to the file \"%1\".").arg(printer_.outputFileName());
        throw std::runtime_error(messageText(target));
    }
    const qreal scale = qreal(printer_.resolution()) / CanvasDotsPerInch;
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(QPointF(0, 0), canvasSize()));
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (i > 0 && !printer_.newPage()) {
            painter.end();
            throw std::runtime_error("The printer could not begin a new page.");
        }
        for (const Item& item : pages[std::size_t(sequence[i] - 1)]) {
            painter.setFont(deviceFont(item.font));
            painter.setPen(item.color);
            painter.drawText(item.baseline, item.text);
        }
    }
    painter.end();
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

void Printer::writeIndented(int spaces, const QString& text)
{
    requireOpen();
    indent_ = spaces * metrics().horizontalAdvance(u' ');
    x_ = indent_;
    write(text);
    // The line after the block starts at the left edge again.
    indent_ = 0;
    endLine();
}

void Printer::writeRun(const QString& run)
{
    requireOpen();
    const QFontMetricsF measure = metrics();
    const qreal lineWidth = canvasSize().width();
    QString rest = run;
    while (!rest.isEmpty()) {
        // The longest start of the text that fits into what is left of the line.
        qsizetype lo = 0;
        qsizetype hi = rest.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (x_ + measure.horizontalAdvance(rest.left(mid)) <= lineWidth)
                lo = mid;
            else
                hi = mid - 1;
        }
        if (lo == 0) {
            if (x_ > indent_) {
                endLine();
                continue;
            }
            lo = 1;   // not even one character fits a whole line: print it anyway
        }
        const QString piece = rest.left(lo);
        startPendingPages();
        pages_.back().push_back({font_, color_, QPointF(x_, y_ + measure.ascent()), piece});
        x_ += measure.horizontalAdvance(piece);
        rest.remove(0, lo);
        if (!rest.isEmpty())
            endLine();
    }
}

void Printer::endLine()
{
    requireOpen();
    const qreal lineHeight = metrics().lineSpacing();
    x_ = indent_;
    y_ += lineHeight;
    if (y_ + lineHeight > canvasSize().height()) {
        // The sheet is fed when text arrives for it, so empty lines at the end of a
        // printout do not send out a blank sheet.
        ++pendingPages_;
        y_ = 0;
    }
}

void Printer::startPendingPages()
{
    for (; pendingPages_ > 0; --pendingPages_)
        pages_.emplace_back();
}

Printer& ThePrinter()
{
    std::unique_ptr<Printer>& printer = printerSlot();
    if (!printer)
        printer = std::make_unique<Printer>();
    return *printer;
}

bool ChoosePrinter(QWidget* parent, const QString& fileName, int lastPage)
{
    QPrinter& printer = ThePrinter().device();
    if (const std::optional<PrintDialogAnswer>& answer = scriptedAnswer()) {
        if (answer->accepted) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(answer->pdfFile);
            printer.setResolution(answer->dotsPerInch);
        }
        return answer->accepted;
    }
    // Print to File starts with a whole file name; a queue chosen before stays chosen.
    const QString chosen = printer.printerName();
    printer.setOutputFileName(documentsFile(fileName));
    if (!chosen.isEmpty())
        printer.setPrinterName(chosen);

    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setMinMax(1, lastPage);
    return dialog.exec() == QDialog::Accepted;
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
