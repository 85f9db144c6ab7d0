// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/Printer.h"

#include <memory>
#include <stdexcept>
#include <utility>

namespace Gui {
namespace {

// Records a printout as a list of steps and hands the list to PrintSteps when the job ends.
// beginJob opens the recording, the text calls append to it through add, and endJob closes it, so
// a printer failure surfaces only there. Font and colour outlast the job, while title and steps
// are replaced by the next one.
std::unique_ptr<Printer>& printerSlot()
{
    static std::unique_ptr<Printer> printer;
    return printer;
}

// An answer stays set for each later ChoosePrinter until another is set.
std::optional<PrintDialogAnswer>& scriptedAnswer()
{
    static std::optional<PrintDialogAnswer> answer;
    return answer;
}

} // namespace

Printer::Printer()
    // The printer's own text font until a printout sets another.
    : font_(QStringLiteral("MS Sans Serif"), 8)
    , color_(Qt::black)
{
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

void Printer::add(PrintStep::Kind kind, const QString& text, QPoint at, int spaces)
{
    if (!open_)
        throw std::runtime_error("Printer is not printing");
    // Font and colour are copied into the step, so text written at size 8 stays at 8 when
    // setFontSize(12) follows.
    steps_.push_back({kind, font_, color_, at, spaces, text});
}

void Printer::textOut(int x, int y, const QString& text)
{
    add(PrintStep::TextOut, text, QPoint(x, y));
}

void Printer::beginJob(const QString& title)
{
    if (open_)
        throw std::runtime_error("Printing in progress");
    title_ = title;
    steps_.clear();
    open_ = true;
}

void Printer::endJob()
{
    if (!open_)
        throw std::runtime_error("Printer is not printing");
    // Closed before sending: if PrintSteps throws, a new job can still begin, and PrintJob's
    // destructor finds no open job to send again.
    open_ = false;
    PrintSteps(title_, std::exchange(steps_, {}));
}

void Printer::write(const QString& text)
{
    add(PrintStep::Write, text);
}

void Printer::endLine()
{
    add(PrintStep::EndLine);
}

void Printer::writeIndented(int spaces, const QString& text)
{
    add(PrintStep::WriteIndented, text, QPoint(), spaces);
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
    return ChoosePrintDevice(parent, fileName, lastPage, scriptedAnswer());
}

void SetPrintDialogAnswerForTesting(std::optional<PrintDialogAnswer> answer)
{
    scriptedAnswer() = std::move(answer);
}

// Steps of a job still open are dropped unsent, and references got from ThePrinter() before this
// end here.
void ReleasePrinter()
{
    printerSlot().reset();
    ReleasePrintDevice();
}

} // namespace Gui
