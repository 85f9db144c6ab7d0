// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's message boxes, all titled with the application title "Quorvel".
// Tests switch them to scripted mode: nothing is shown, every box is recorded and
// Yes/No questions take their answers from a queue.

#include <QList>
#include <QString>
#include <QStringList>

namespace Gui {

enum class BoxKind { Message, Warning, Information, Confirmation, Error, Choice };

void ShowMessage(const QString& text);       // plain message, OK
void ShowWarning(const QString& text);       // warning, OK
void ShowInformation(const QString& text);   // information, OK
bool AskYesNo(const QString& text);          // confirmation, Yes/No; true only for Yes
void ShowError(const QString& text);         // the standard error box
// A question with a button for each choice; the index of the one pressed, -1 for none (the
// close box, Escape).
int AskChoice(const QString& text, const QStringList& choices);

struct ShownBox {
    BoxKind kind;
    QString text;   // exactly as the program passed it
};

class MessageBoxScript {
public:
    static void enable();                  // scripted mode on, history and answers cleared
    static void disable();
    static bool enabled();
    static void answerYesNo(bool yes);     // queue the answer to the next Yes/No question (default No)
    static void answerChoice(int index);   // queue the answer to the next choice (default -1)
    static const QList<ShownBox>& shown();
    static void clear();
};

} // namespace Gui
