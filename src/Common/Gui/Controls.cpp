// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/Controls.h"

#include "Common/Gui/Colours.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QPalette>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace Gui {
namespace {

// Brings the focused control into view: when it takes the focus (Tab already does so; so does
// any other way but the mouse, which takes a control the user can see), and when the view
// changes size, as a window's frame becomes known or the window is made smaller. A child of the
// face, it goes with it. The watched widgets are kept apart from the scroll area, and it calls
// on the scroll area only while the window is shown: their events go on while the scroll area
// is being destroyed, when it is no longer one to ask.
class KeepFocusInView : public QObject {
public:
    KeepFocusInView(QScrollArea* scroller, QWidget* face)
        : QObject(face), scroller_(scroller), viewport_(scroller->viewport()), face_(face), window_(scroller->window())
    {
        viewport_->installEventFilter(this);
        window_->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (QApplication::mouseButtons() == Qt::NoButton)
                show(now);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window shown straight after its face changed size is drawn with the scroll bars
        // the face's new size gives: the scroll area shows or hides them in a queued call.
        if (event->type() == QEvent::Show && watched == window_)
            QCoreApplication::sendPostedEvents(scroller_, QEvent::MetaCall);
        // Once the scroll area has taken in the new size, which it does after this filter.
        if (event->type() == QEvent::Resize && watched == viewport_)
            QMetaObject::invokeMethod(this, [this] { show(QApplication::focusWidget()); }, Qt::QueuedConnection);
        return false;
    }

private:
    void show(QWidget* focus)
    {
        if (focus && window_->isVisible() && face_->isAncestorOf(focus))
            scroller_->ensureWidgetVisible(focus);
    }

    QScrollArea* scroller_;
    QWidget* viewport_;
    QWidget* face_;
    QWidget* window_;
};

} // namespace

QWidget* MakeScrollingFace(QWidget& window, const QSize& size)
{
    auto* scroller = new QScrollArea(&window);
    scroller->setObjectName(QStringLiteral("FaceScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    auto* face = new QWidget;
    face->setObjectName(QStringLiteral("Face"));
    face->setFixedSize(size);
    scroller->setWidget(face);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroller);
    new KeepFocusInView(scroller, face);
    return face;
}

void LetFaceGrow(QWidget* face)
{
    face->setMinimumSize(face->size());
    face->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The face lies in the scroll area's viewport.
    qobject_cast<QScrollArea*>(face->parentWidget()->parentWidget())->setWidgetResizable(true);
}

QRect WithinScreen(const QRect& frame, const QWidget& window)
{
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window.screen();
    if (!screen)
        return frame;
    const QRect room = screen->availableGeometry();
    if (room.contains(frame))
        return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(room.size()));
    fitted.moveLeft(std::clamp(fitted.left(), room.left(), room.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), room.top(), room.bottom() + 1 - fitted.height()));
    return fitted;
}

void SetTextColor(QWidget* control, const QColor& color)
{
    // Buttons draw their caption in ButtonText on Button, everything else in WindowText on the
    // window: the named colour on a light palette, a lighter shade of it on a dark one.
    const bool button = qobject_cast<QAbstractButton*>(control);
    const QPalette::ColorRole role = button ? QPalette::ButtonText : QPalette::WindowText;
    const QPalette::ColorRole background = button ? QPalette::Button : QPalette::Window;
    FollowPalette(control, [control, role, background, color] {
        QPalette palette = control->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, role, NamedColourOn(color, palette.color(group, background)));
        control->setPalette(palette);
    });
}

} // namespace Gui
