// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/ReminderForm.h"

#include "Common/Gui/Application.h"
#include "Common/Gui/Colours.h"
#include "Common/Gui/DateField.h"
#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/MessageBoxes.h"
#include "Common/Gui/Modal.h"
#include "Common/Gui/TextCapacity.h"
#include "Common/Record.h"
#include "Common/ReminderTable.h"
#include "Common/TextConversion.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWindow>

namespace Gui {
namespace {

const QString DataFace = QStringLiteral("MS Sans Serif");
constexpr int DataPixels = 13;

// A caption in a wider face than the design's would run under the field after it; it moves
// left instead, and where the row has no room for that (the delete form's "Freq Interval") it
// is drawn narrower, so it stays whole and clear of the field before it too.
void keepClearOf(QLabel* caption, const QWidget* before, const QWidget* field)
{
    constexpr int Clearance = 2;   // blank pixels on either side
    const int room = field->x() - before->geometry().right() - 1 - 2 * Clearance;
    QFont narrower = caption->font();
    for (int stretch = 99; caption->sizeHint().width() > room && stretch >= QFont::ExtraCondensed; --stretch) {
        narrower.setStretch(stretch);
        caption->setFont(narrower);
        caption->adjustSize();
    }
    const int overlap = caption->geometry().right() + 1 + Clearance - field->x();
    if (overlap > 0)
        caption->move(caption->x() - overlap, caption->y());
}

// Every item reads whole in the closed list at its designed width: where the face is too wide
// for the longest ("Last day of every month"), it is drawn narrower, as the captions are.
void fitItems(QComboBox* list)
{
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = false;
    option.frame = true;
    const int room = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width();
    auto widest = [list] {
        int width = 0;
        for (int i = 0; i < list->count(); ++i)
            width = std::max(width, list->fontMetrics().horizontalAdvance(list->itemText(i)));
        return width;
    };
    QFont narrower = list->font();
    for (int stretch = 99; widest() > room && stretch >= QFont::ExtraCondensed; --stretch) {
        narrower.setStretch(stretch);
        list->setFont(narrower);
    }
}

QComboBox* dropDown(QWidget* form, const char* name, const Place& p, auto labels)
{
    auto* list = MakeControl<QComboBox>(form, QLatin1String(name), p);
    list->setEditable(false);
    for (std::string_view text : labels)
        list->addItem(QString::fromLatin1(text.data(), qsizetype(text.size())));
    fitItems(list);
    return list;
}

QPushButton* button(QWidget* form, const char* name, const char* text, const Place& p)
{
    auto* b = MakeControl<QPushButton>(form, QLatin1String(name), p, QLatin1String(text));
    // Not auto-default: Qt would make a button of the delete form its default, which has none.
    b->setAutoDefault(false);
    return b;
}

// The frame as the window system reports it; none before the window exists or is framed.
QMargins frameMargins(const QWidget& w)
{
    return w.windowHandle() ? w.windowHandle()->frameMargins() : QMargins();
}

} // namespace

ReminderForm::ReminderForm(const ReminderFormDesign& d, const std::function<void()>& actionClick,
                           const std::function<void()>& cancelClick)
    : editable_(d.editable)
    , fixedBorder_(d.fixedBorder)
{
    setObjectName(QLatin1String(d.objectName));
    setWindowTitle(QLatin1String(d.title));
    UseModalFrame(*this);
    setFont(PixelFont(DataFace, DataPixels));

    // The controls lie on a face of the form's designed client size, which scrolls where the
    // screen leaves the form less room.
    face_ = MakeScrollingFace(*this, d.geometry.size());

    Label1 = MakeControl<QLabel>(face_, QStringLiteral("Label1"), d.label1, QStringLiteral("Reminder Text"));
    Label3 = MakeControl<QLabel>(face_, QStringLiteral("Label3"), d.label3, QStringLiteral("Start Date"));
    Label4 = MakeControl<QLabel>(face_, QStringLiteral("Label4"), d.label4, QStringLiteral("End Date"));
    Label5 = MakeControl<QLabel>(face_, QStringLiteral("Label5"), d.label5, QStringLiteral("Reminder Type"));
    Label6 = MakeControl<QLabel>(face_, QStringLiteral("Label6"), d.label6, QStringLiteral("Frequency"));
    Label7 = MakeControl<QLabel>(face_, QStringLiteral("Label7"), d.label7, QStringLiteral("Freq Interval"));
    Label8 = MakeControl<QLabel>(face_, QStringLiteral("Label8"), d.label8, QStringLiteral("Notice days"));
    Label9 = MakeControl<QLabel>(face_, QStringLiteral("Label9"), d.label9, QStringLiteral("Reminder Notes"));
    if (d.lblRecNo)
        lblRecNo = MakeControl<QLabel>(face_, QStringLiteral("lblRecNo"), *d.lblRecNo);

    Label2 = MakeControl<QLabel>(face_, QStringLiteral("Label2"), d.label2, QLatin1String(d.titleLabel),
                                 PixelFont(QStringLiteral("PrimaSans BT"), 27, false, true));
    Label2->setAlignment(Qt::AlignCenter);
    SetTextColor(Label2, QColor(0x00, 0x00, 0xFF));

    txtReminderText = MakeControl<QLineEdit>(face_, QStringLiteral("txtReminderText"), d.txtReminderText);
    StartDate = MakeControl<DateField>(face_, QStringLiteral("StartDate"), d.startDate);
    EndDate = MakeControl<DateField>(face_, QStringLiteral("EndDate"), d.endDate);
    cmbReminderType = dropDown(face_, "cmbReminderType", d.cmbReminderType, Common::ReminderTypeLabels);
    cmbFrequency = dropDown(face_, "cmbFrequency", d.cmbFrequency, Common::FrequencyLabels);
    txtFreqInt = MakeControl<QLineEdit>(face_, QStringLiteral("txtFreqInt"), d.txtFreqInt);
    txtNoticeDays = MakeControl<QLineEdit>(face_, QStringLiteral("txtNoticeDays"), d.txtNoticeDays);
    auto* notes = MakeControl<CapacityTextEdit>(face_, QStringLiteral("txtNotes"), d.txtNotes);
    notes->setCapacity(int(decltype(Common::TReminderRec::Notes)::Capacity));
    txtNotes = notes;
    KeepWithinCapacity(*txtReminderText, int(decltype(Common::TReminderRec::ReminderText)::Capacity));
    txtNotes->setTabChangesFocus(true);
    action_ = button(face_, d.actionName, d.actionText, d.action);
    btnCancel = button(face_, "btnCancel", d.cancelText, d.cancel);
    EnterPressesFocusedButton(*this);
    // Assistive technology names each field by its caption, and finds the caption as its label
    // (on Linux a list is spoken by its value and labelled through that relation).
    for (auto [field, caption] : {std::pair<QWidget*, QLabel*>{txtReminderText, Label1}, {StartDate, Label3},
                                  {EndDate, Label4}, {cmbReminderType, Label5}, {cmbFrequency, Label6},
                                  {txtFreqInt, Label7}, {txtNoticeDays, Label8}, {txtNotes, Label9}}) {
        field->setAccessibleName(caption->text());
        caption->setBuddy(field);
    }
    keepClearOf(Label7, cmbFrequency, txtFreqInt);
    keepClearOf(Label8, txtFreqInt, txtNoticeDays);

    if (d.editable) {
        action_->setDefault(true);
        txtFreqInt->installEventFilter(this);
        // Enter or an access key presses the action button while the focus stays in the
        // interval field; its check runs here first, connected ahead of the form's own handler.
        connect(action_, &QPushButton::clicked, this, [this] {
            if (!txtFreqInt->isHidden())
                txtFreqIntExit();
        });
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{txtReminderText, StartDate, EndDate, cmbReminderType,
                                                           cmbFrequency, txtFreqInt, txtNoticeDays, txtNotes}) {
            w->setEnabled(false);
            KeepDisabledTextReadable(w);   // shown to be read, not greyed out of sight
        }
    }

    connect(action_, &QPushButton::clicked, this, actionClick);
    connect(btnCancel, &QPushButton::clicked, this, cancelClick);

    QWidget* previous = nullptr;
    for (const char* name : d.tabOrder) {
        QWidget* w = face_->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        Q_ASSERT(w);
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }

    // The form always opens at its designed left and width; the layouts give top and height.
    // A fixed border's design size is the client's, until a layout gives the outer height.
    outer_ = d.geometry;
    if (fixedBorder_) {
        setFixedSize(d.geometry.size());
        move(d.geometry.topLeft());
    } else {
        outerKnown_ = true;
        applyOuterGeometry();
    }
}

void ReminderForm::applyIntervalRule()
{
    const int k = cmbFrequency->currentIndex();
    const bool shown = k >= Common::frEveryNDays && k <= Common::frEveryNYears;
    Label7->setVisible(shown);
    txtFreqInt->setVisible(shown);
}

void ReminderForm::setOuterTopAndHeight(int top, int height)
{
    // Never taken from the window's present place: a hidden window's frame is not to be trusted,
    // and reading it back moved the form at each use.
    outer_ = QRect(outer_.left(), top, outer_.width(), height);
    outerKnown_ = true;
    applyOuterGeometry();
}

void ReminderForm::applyOuterGeometry()
{
    // The client area is placed from the frame last reported, not through Qt's frame-inclusive
    // move, which takes a stale frame for a hidden window and so misplaced the form.
    if (const QMargins reported = frameMargins(*this); !reported.isNull())
        appliedFrame_ = reported;
    const QMargins& m = appliedFrame_;
    // A fixed border's design width is the client's; the frame adds its margins.
    const QRect designed = fixedBorder_ ? outer_.adjusted(0, 0, m.left() + m.right(), 0) : outer_;
    face_->setFixedSize(designed.marginsRemoved(m).size());
    // On a screen with less room the form keeps within it, and its face scrolls.
    const QRect client = WithinScreen(designed, *this).marginsRemoved(m);
    if (fixedBorder_)
        setFixedSize(client.size());
    setGeometry(client);
}

bool ReminderForm::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    // A window manager frames the window only once it is shown, and says so with no event of its
    // own; by the first paint (which the face covering the form shows as the form's update
    // request), or a move or resize it makes, the frame is known, and the outer window is placed
    // and sized again. Before that the frame reads as none, which is no news.
    const QEvent::Type type = event->type();
    // A maximised frame has other margins; they are not the form's.
    if ((type == QEvent::UpdateRequest || type == QEvent::Move || type == QEvent::Resize) && isVisible() && outerKnown_
        && windowState() == Qt::WindowNoState) {
        const QMargins frame = frameMargins(*this);
        if (!frame.isNull() && frame != appliedFrame_)
            QMetaObject::invokeMethod(this, &ReminderForm::applyOuterGeometry, Qt::QueuedConnection);
    }
    return handled;
}

void ReminderForm::keyPressEvent(QKeyEvent* event)
{
    // Escape means the form's cancel button, never a close that keeps an old outcome.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ReminderForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtFreqInt && event->type() == QEvent::FocusOut) {
        // Leaving the field, not the window: switching programs or opening its menu is no exit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            txtFreqIntExit();
    }
    return QDialog::eventFilter(watched, event);
}

void ReminderForm::txtFreqIntExit()
{
    Guarded([this] {
        const auto interval = Common::TryStrToInt(ToRecord(txtFreqInt->text()));
        if (!interval || *interval == 0) {
            ShowWarning(QStringLiteral("Frequency interval invalid; set to 1"));
            txtFreqInt->setText(QStringLiteral("1"));
        }
    });
}

} // namespace Gui
