// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/MessageBoxes.h"

#include "Common/Gui/RecordText.h"

#include <QApplication>
#include <QPushButton>
#include <QMessageBox>

namespace Gui {
namespace {

// Puts up the program's modal boxes, or, while the script is enabled, records each one and returns
// at once with a prepared answer. The plain boxes and the Yes/No question go through showBox,
// AskChoice builds a box of its own, and both consult the one shared Script before touching any
// widget. Answers have to be queued after enable(), which starts from an empty script, and before
// the code that asks.
struct Script {
    bool enabled = false;
    QList<ShownBox> shown;
    QList<bool> answers;
    QList<int> choices;
};

Script& script()
{
    static Script s;
    return s;
}

QMessageBox::StandardButton showBox(BoxKind kind, const QString& text)
{
    Script& s = script();
    if (s.enabled) {
        s.shown.append({kind, text});
        // Only a confirmation uses up an answer. With true and then false queued, the first
        // question gives Yes, the second No, and a third finds the queue empty and gives No. The
        // empty test comes first because takeFirst() needs an element.
        if (kind == BoxKind::Confirmation)
            return !s.answers.isEmpty() && s.answers.takeFirst() ? QMessageBox::Yes : QMessageBox::No;
        return QMessageBox::Ok;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case BoxKind::Message: break;
    case BoxKind::Warning: icon = QMessageBox::Warning; break;
    case BoxKind::Information: icon = QMessageBox::Information; break;
    case BoxKind::Confirmation:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case BoxKind::Error: icon = QMessageBox::Critical; break;
    case BoxKind::Choice: break;   // askChoice's own
    }
    QMessageBox box(icon, QStringLiteral("Quorvel"), WithLineBreaks(text), buttons, QApplication::activeWindow());
    // Otherwise Qt guesses the format, and text that looks like HTML, such as a name with tags in
    // it, would be shown as markup.
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

int AskChoice(const QString& text, const QStringList& choices)
{
    Script& s = script();
    if (s.enabled) {
        s.shown.append({BoxKind::Choice, text});
        return s.choices.isEmpty() ? -1 : s.choices.takeFirst();
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quorvel"), WithLineBreaks(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton*> buttons;
    for (const QString& choice : choices)
        buttons.append(box.addButton(choice, QMessageBox::AcceptRole));
    box.addButton(QMessageBox::Cancel);
    box.exec();
    // Cancel is not in the list, so indexOf gives -1 for it; with two choices, pressing the second
    // gives 1.
    return int(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
}

void ShowMessage(const QString& text) { showBox(BoxKind::Message, text); }
void ShowWarning(const QString& text) { showBox(BoxKind::Warning, text); }
void ShowInformation(const QString& text) { showBox(BoxKind::Information, text); }
bool AskYesNo(const QString& text) { return showBox(BoxKind::Confirmation, text) == QMessageBox::Yes; }
void ShowError(const QString& text) { showBox(BoxKind::Error, text); }

void MessageBoxScript::enable()
{
    script() = Script{};
    script().enabled = true;
}

void MessageBoxScript::disable() { script() = Script{}; }
bool MessageBoxScript::enabled() { return script().enabled; }
void MessageBoxScript::answerYesNo(bool yes) { script().answers.append(yes); }
void MessageBoxScript::answerChoice(int index) { script().choices.append(index); }
// This is the live list, not a copy: later boxes add to it, and enable(), disable() and clear()
// empty it.
const QList<ShownBox>& MessageBoxScript::shown() { return script().shown; }
// Unlike disable(), this leaves scripted mode as it is.
void MessageBoxScript::clear()
{
    script().shown.clear();
    script().answers.clear();
    script().choices.clear();
}

} // namespace Gui
