// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit3/CurrentReminderDialog.h"

#include "Common/CheckRun.h"
#include "Common/DateText.h"
#include "Common/Gui/Application.h"
#include "Common/Gui/Colours.h"
#include "Common/Gui/Controls.h"
#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/Modal.h"
#include "Common/Gui/RecordText.h"
#include "Common/NextOccurrence.h"
#include "Common/ReminderTable.h"
#include "Common/SharedState.h"
#include "Unit3/ReminderPage.h"
#include "Unit4/EditForm.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>

namespace Unit3 {

TForm3* Form3 = nullptr;

namespace {

// The client area and the frame's place as designed.
constexpr QRect Designed(147, 140, 502, 250);

// The controls' own face; the form's is smaller.
QFont controlFont()
{
    return Gui::PixelFont(QStringLiteral("MS Sans Serif"), 13);
}

template <class Control>
Control* field(QWidget* parent, const char* name, const Gui::Place& place)
{
    return Gui::MakeControl<Control>(parent, QLatin1String(name), place, {}, controlFont());
}

// The labels were sized to their text in the design font; a wider substitute grows them away
// from the field they name, so the caption is never cut.
enum class Grow { Left, Right };

QLabel* label(QWidget* parent, const char* name, const QString& caption, const Gui::Place& place,
              Grow grow = Grow::Right)
{
    auto* l = Gui::MakeControl<QLabel>(parent, QLatin1String(name), place, caption, controlFont());
    const int needed = l->sizeHint().width();
    if (needed > place.width)
        l->setGeometry(grow == Grow::Left ? place.left - (needed - place.width) : place.left, place.top, needed,
                       place.height);
    if (grow == Grow::Left)
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QPushButton* button(TForm3* form, QWidget* face, const char* name, const QString& caption, const Gui::Place& place,
                    void (TForm3::*click)())
{
    auto* b = Gui::MakeControl<QPushButton>(face, QLatin1String(name), place, caption, controlFont());
    // No default button: Enter in a field presses nothing, and Escape chooses nothing.
    b->setAutoDefault(false);
    b->setDefault(false);
    QObject::connect(b, &QPushButton::clicked, form, click);
    return b;
}

} // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Current Reminder"));
    // A fixed dialog border with the close box only.
    Gui::UseModalFrame(*this);
    setFixedSize(Designed.size());
    move(Designed.topLeft());
    setFont(Gui::PixelFont(QStringLiteral("MS Sans Serif"), 11));
    // The controls lie on a face of the designed size, which scrolls where the screen leaves
    // the dialog less room.
    face_ = Gui::MakeScrollingFace(*this, Designed.size());

    Label2 = label(face_, "Label2", QStringLiteral("Reminder for:"), {30, 15, 80, 16}, Grow::Left);
    Edit1 = field<QLineEdit>(face_, "Edit1", {120, 8, 209, 24});
    Edit1->setReadOnly(true);
    Edit1->setEnabled(false);
    Gui::KeepDisabledTextReadable(Edit1);
    Label3 = label(face_, "Label3", QStringLiteral("Reminder text:"), {25, 48, 85, 16}, Grow::Left);
    Edit2 = field<QLineEdit>(face_, "Edit2", {120, 48, 361, 24});
    Edit2->setReadOnly(true);
    Label4 = label(face_, "Label4", QStringLiteral("Reminder notes:"), {12, 88, 98, 16}, Grow::Left);
    Label5 = label(face_, "Label5", QStringLiteral("What would you like to do with this reminder?"), {32, 184, 262, 16});
    Memo1 = field<QPlainTextEdit>(face_, "Memo1", {120, 88, 361, 89});
    Memo1->setReadOnly(true);
    Memo1->setTabChangesFocus(true);
    btnAck = button(this, face_, "btnAck", QStringLiteral("&Acknowledge"), {8, 200, 99, 25}, &TForm3::btnAckClick);
    btnPrint = button(this, face_, "btnPrint", QStringLiteral("&Print"), {120, 200, 75, 25}, &TForm3::btnPrintClick);
    btnEdit = button(this, face_, "btnEdit", QStringLiteral("&Edit"), {208, 200, 75, 25}, &TForm3::btnEditClick);
    btnIgn = button(this, face_, "btnIgn", QStringLiteral("&Ignore"), {296, 201, 75, 25}, &TForm3::btnIgnClick);
    btnStop = button(this, face_, "btnStop", QStringLiteral("&Stop! No More!"), {387, 201, 102, 25}, &TForm3::btnStopClick);
    Label1 = label(face_, "Label1", QStringLiteral("Age"), {368, 13, 25, 16});
    Edit3 = field<QLineEdit>(face_, "Edit3", {394, 7, 39, 24});
    Edit3->setReadOnly(true);   // the age is shown, not asked for
    // Assistive technology names each field by its caption.
    for (auto [w, caption] : {std::pair<QWidget*, QLabel*>{Edit1, Label2}, {Edit2, Label3}, {Memo1, Label4}, {Edit3, Label1}})
        w->setAccessibleName(caption->text().remove(QLatin1Char(':')));

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Memo1);
    setTabOrder(Memo1, btnAck);
    setTabOrder(btnAck, btnPrint);
    setTabOrder(btnPrint, btnEdit);
    setTabOrder(btnEdit, btnIgn);
    setTabOrder(btnIgn, btnStop);
    setTabOrder(btnStop, Edit3);

    Gui::EnterPressesFocusedButton(*this);

    FormCreate();
}

void TForm3::FormCreate()
{
    Common::Form3Created = true;
}

void TForm3::FormActivate()
{
    const Common::TReminderRec& rec = Common::Reminders[Common::CurRec];
    Edit1->setText(Gui::FromRecord(Common::FormatDateText(Common::DueDate)));
    Edit2->setText(Gui::FromRecord(rec.ReminderText.view()));
    const auto age = (Common::Today() - Common::NextDate).count();
    Edit3->setText(QStringLiteral("%1").arg(age, 3));
    Memo1->setPlainText(Gui::WithLineBreaks(Gui::FromRecord(rec.Notes.view())));
    setWindowTitle(QStringLiteral("*** Current Reminder ***"));
    setAccessibleName(QStringLiteral("Current Reminder"));   // the stars are for the eye
}

void TForm3::btnAckClick()
{
    answer(Common::crAcknowledge);
}

void TForm3::btnPrintClick()
{
    answer(Common::crPrint, PrintCurrentReminder);
}

void TForm3::btnEditClick()
{
    answer(Common::crEdit, [this] {
        // The list is not rebuilt here: the check run does that when it goes on.
        try {
            Unit4::EditReminder(Common::CurRec);
        } catch (const Common::EDataFileChanged&) {
            // The table holds the file as it is now: the run's slots are not what it walked.
            Common::CurResult = Common::crStop;
            finish();
            throw;
        }
    });
}

void TForm3::btnIgnClick()
{
    answer(Common::crIgnore);
}

void TForm3::btnStopClick()
{
    answer(Common::crStop);
}

void TForm3::answer(std::uint8_t result, const std::function<void()>& action)
{
    Gui::Guarded([&] {
        // The choice stands first, so it is kept when the action fails and the dialog stays open.
        Common::CurResult = result;
        if (action)
            action();
        finish();
    });
}

void TForm3::finish()
{
    // Ends the showing without a close event, which the close box alone sends.
    accept();
}

void TForm3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Gui::Guarded([this] { FormActivate(); });
}

void TForm3::setVisible(bool visible)
{
    // Sized before it is shown, so that the first focus is brought into the view it will have.
    if (visible && !isVisible())
        fitScreen();
    QDialog::setVisible(visible);
}

bool TForm3::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // The frame is known only once the window is up; the first showing is fitted again with it.
    const QEvent::Type type = event->type();
    if ((type == QEvent::UpdateRequest || type == QEvent::Move || type == QEvent::Resize) && isVisible()
        && windowState() == Qt::WindowNoState && windowHandle() && windowHandle()->frameMargins() != fittedFrame_)
        QMetaObject::invokeMethod(this, &TForm3::fitScreen, Qt::QueuedConnection);
    return handled;
}

void TForm3::fitScreen()
{
    // On a screen with less room the dialog keeps within it, and its face scrolls; where the
    // designed size fits, this changes nothing.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    fittedFrame_ = frame;
    const QRect fitted = Gui::WithinScreen(QRect(pos(), Designed.size().grownBy(frame)), *this);
    setFixedSize(fitted.size().shrunkBy(frame));
    if (fitted.topLeft() != pos())
        move(fitted.topLeft());
}

void TForm3::closeEvent(QCloseEvent* event)
{
    // The close box means Ignore: an outcome left from an earlier showing could otherwise
    // acknowledge a reminder the user never acknowledged.
    Common::CurResult = Common::crIgnore;
    QDialog::closeEvent(event);
}

void TForm3::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // No cancel button: Escape chooses nothing.
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No default button either: a focused button takes Enter itself, a field presses nothing.
        break;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CreateForm3()
{
    if (!Common::Form3Created)
        Form3 = new TForm3;
}

void PrintCurrentReminder()
{
    PrintReminderPage(Form3->Edit1->text(), Form3->Edit2->text(), MemoDisplayLines(*Form3->Memo1));
}

} // namespace Unit3
