// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/TestHook.h"

#include "Common/Gui/InstanceLock.h"
#include "Common/Gui/MessageBoxes.h"
#include "Common/Gui/Modal.h"
#include "Common/Gui/Printer.h"
#include "Common/ReminderTable.h"
#include "Common/TestToday.h"

#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace Gui {
namespace {

const char* kindName(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Message: return "Message";
    case BoxKind::Warning: return "Warning";
    case BoxKind::Information: return "Information";
    case BoxKind::Confirmation: return "Confirmation";
    case BoxKind::Error: return "Error";
    case BoxKind::Choice: return "Choice";
    }
    // Reached only for a value outside the cases above; with no default label, the compiler can
    // warn when a new kind lacks its case.
    return "Box";
}

void writeLine(const QString& line)
{
    QString oneLine = line;
    oneLine.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    std::fputs(oneLine.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is block buffered, so without the flush a test would not see the line while
    // the program waits for its input.
    std::fflush(stdout);
}

// Message boxes are recorded by the scripted mode; write out the ones not written yet.
void writeShownBoxes()
{
    // Kept across calls as the index of the next box to write: with three shown and two written,
    // only the third goes out. This lets the form driver, the fatal end and the exit handler all
    // call in without repeating a box.
    static qsizetype written = 0;
    const QList<ShownBox>& shown = MessageBoxScript::shown();
    for (; written < shown.size(); ++written)
        writeLine(QLatin1String(kindName(shown[written].kind)) + QLatin1String(": ") + shown[written].text);
}

// Keeps the form open, events running, until a line (or the end) arrives on standard input.
void waitForInput()
{
    QEventLoop loop;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&loop] {
        char c = 0;
        // Read one byte at a time, past stdio's buffer, so that whatever follows the line break
        // stays in the pipe for a later wait. End of input or a read error also ends the wait.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n <= 0 || c == '\n')
            loop.quit();
    });
    loop.exec();
}

void play(QDialog& form, QStringList& buttons)
{
    writeShownBoxes();
    QStringList fields;
    // The search goes through the whole widget tree, so line edits nested inside other controls
    // are listed too.
    for (const QLineEdit* edit : form.findChildren<QLineEdit*>())
        fields << edit->text();
    writeLine(form.objectName() + QLatin1String(": ") + fields.join(QLatin1String(" | ")));

    QString name = buttons.isEmpty() ? QStringLiteral("close") : buttons.takeFirst();
    if (name == QLatin1String("wait")) {
        waitForInput();
        name = buttons.isEmpty() ? QStringLiteral("close") : buttons.takeFirst();
    }
    if (name == QLatin1String("close")) {
        form.close();
        return;
    }
    auto* button = form.findChild<QPushButton*>(name);
    if (!button) {
        // A wrong script must fail its test, not press something else unasked: end at once,
        // saving nothing.
        writeShownBoxes();
        std::fprintf(stderr, "quorvel test hook: %s has no button \"%s\"\n", qPrintable(form.objectName()),
                     qPrintable(name));
        // _Exit runs no exit handlers and need not flush streams, so the boxes and both outputs
        // must be out before it.
        std::fflush(nullptr);
        std::_Exit(UnknownButtonExitCode);
    }
    // The word has already left the list, so a form opened from inside this click goes on with the
    // next one.
    button->click();
}

} // namespace

namespace {

// Boxes shown before a fatal check ended the program come out too.
class BoxesAtEnd final : public Common::DataFileHostLayer {
public:
    void EndProgram() override
    {
        writeShownBoxes();
        DataFileHostLayer::EndProgram();
    }
};

} // namespace

void InstallTestHookFromEnvironment()
{
    if (!qEnvironmentVariableIsSet("QUORVEL_TEST_SCRIPT"))
        return;
    Common::FixTodayFromEnvironment();
    if (qEnvironmentVariableIsSet("QUORVEL_TEST_PRINT_TO"))
        SetPrintDialogAnswerForTesting(PrintDialogAnswer::ToPdf(qEnvironmentVariable("QUORVEL_TEST_PRINT_TO")));

    MessageBoxScript::enable();
    // Shared with the driver, which outlives this function; each form takes its words off the same
    // list.
    auto buttons = std::make_shared<QStringList>();
    // Answers and buttons go to separate queues: "btnIgn,yes,btnAck" leaves btnIgn and btnAck for
    // the forms and one yes for the boxes, so only the order within each kind counts.
    for (const QString& word : qEnvironmentVariable("QUORVEL_TEST_SCRIPT").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("yes") || word == QLatin1String("no"))
            MessageBoxScript::answerYesNo(word == QLatin1String("yes"));
        else
            buttons->append(word.trimmed());
    }
    SetModalDriverForTesting([buttons](QDialog& form) { play(form, *buttons); });
    SetBroughtToFrontObserverForTesting([](QWidget& window) {
        writeLine(QLatin1String("Brought to front: ") + window.objectName());
    });

    // Boxes shown after the last form come out when the program ends.
    std::atexit(writeShownBoxes);
    static BoxesAtEnd boxesAtEnd;
}

} // namespace Gui
