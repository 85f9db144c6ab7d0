// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/PrintDevice.h"

#include "Common/CodePage.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace Gui {
namespace {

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

// The printer of the run and one printout's layout on it.
class Device {
public:
    Device() : printer_(QPrinter::HighResolution) { printer_.setCreator(QStringLiteral("Quorvel")); }

    QPrinter& printer() { return printer_; }
    void print(const QString& title, const std::vector<PrintStep>& steps);

private:
    struct Item {
        QFont font;
        QColor color;
        QPointF baseline;   // canvas dots
        QString text;
    };

    void textOut(int x, int y, const QString& text);
    void write(const QString& text);
    void writeIndented(int spaces, const QString& text);
    void writeRun(const QString& run);
    void endLine();
    void startPendingPages();
    void send(const std::vector<std::vector<Item>>& pages);
    QSizeF canvasSize() const;
    QFont deviceFont(const QFont& font) const;
    QFontMetricsF metrics() const;
    // The pages to send, from 1, in order: the range chosen, each copy the program makes.
    std::vector<int> pagesToSend(int count) const;

    QPrinter printer_;
    // The printout being laid out.
    QFont font_;
    QColor color_;
    std::vector<std::vector<Item>> pages_;
    qreal x_ = 0;
    qreal indent_ = 0;   // where a new line starts, in canvas dots
    qreal y_ = 0;
    int pendingPages_ = 0;   // pages the lines have moved on to, not yet begun
};

std::unique_ptr<Device>& deviceSlot()
{
    static std::unique_ptr<Device> device;
    return device;
}

Device& theDevice()
{
    std::unique_ptr<Device>& device = deviceSlot();
    if (!device)
        device = std::make_unique<Device>();
    return *device;
}

QSizeF Device::canvasSize() const
{
    return printer_.pageLayout().paintRect(QPageLayout::Inch).size() * CanvasDotsPerInch;
}

// The painter is scaled from canvas dots to device dots, so a font is shrunk by the same
// factor beforehand to keep its size in points.
QFont Device::deviceFont(const QFont& font) const
{
    QFont scaled(font);
    scaled.setPointSizeF(font.pointSizeF() * CanvasDotsPerInch / printer_.resolution());
    return scaled;
}

// The canvas font's measures in canvas dots, the same on every device.
QFontMetricsF Device::metrics() const
{
    return QFontMetricsF(deviceFont(font_), &printer_);
}

void Device::print(const QString& title, const std::vector<PrintStep>& steps)
{
    printer_.setDocName(title);
    pages_.assign(1, {});
    x_ = 0;
    indent_ = 0;
    y_ = 0;
    pendingPages_ = 0;
    for (const PrintStep& step : steps) {
        font_ = step.font;
        color_ = step.color;
        switch (step.kind) {
        case PrintStep::TextOut: textOut(step.at.x(), step.at.y(), step.text); break;
        case PrintStep::Write: write(step.text); break;
        case PrintStep::EndLine: endLine(); break;
        case PrintStep::WriteIndented: writeIndented(step.spaces, step.text); break;
        }
    }
    send(std::exchange(pages_, {}));
}

void Device::textOut(int x, int y, const QString& text)
{
    // Text starting below the printable area is not printed; the clip cuts the rest.
    if (y >= canvasSize().height())
        return;
    pages_.back().push_back({font_, color_, QPointF(x, y + metrics().ascent()), text});
}

std::vector<int> Device::pagesToSend(int count) const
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

void Device::send(const std::vector<std::vector<Item>>& pages)
{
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

void Device::write(const QString& text)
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

void Device::writeIndented(int spaces, const QString& text)
{
    indent_ = spaces * metrics().horizontalAdvance(u' ');
    x_ = indent_;
    write(text);
    // The line after the block starts at the left edge again.
    indent_ = 0;
    endLine();
}

void Device::writeRun(const QString& run)
{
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

void Device::endLine()
{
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

void Device::startPendingPages()
{
    for (; pendingPages_ > 0; --pendingPages_)
        pages_.emplace_back();
}

} // namespace

bool ChoosePrintDevice(QWidget* parent, const QString& fileName, int lastPage,
                       const std::optional<PrintDialogAnswer>& answer)
{
    QPrinter& printer = theDevice().printer();
    if (answer) {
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

void PrintSteps(const QString& title, const std::vector<PrintStep>& steps)
{
    theDevice().print(title, steps);
}

QRectF PrintableArea()
{
    return theDevice().printer().pageLayout().paintRect(QPageLayout::Point);
}

void ReleasePrintDevice()
{
    deviceSlot().reset();
}

} // namespace Gui
