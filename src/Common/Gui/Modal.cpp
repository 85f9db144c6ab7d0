// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/Modal.h"

#include <QDialog>
#include <QEvent>

namespace Gui {
namespace {

ModalDriver& driver()
{
    static ModalDriver d;
    return d;
}

// Undoes a minimise or maximise the window manager made, once Qt has taken note of it.
class StayNormal : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* form = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowStateChange
            && (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            QMetaObject::invokeMethod(form, [form] {
                // Back to the very place and size, which a window manager's restore may not keep.
                const QRect normal = form->normalGeometry();
                form->setWindowState(Qt::WindowNoState);
                if (normal.isValid())
                    form->setGeometry(normal);
                form->raise();
                form->activateWindow();
            }, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

void UseModalFrame(QDialog& form)
{
    form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                        | Qt::WindowCloseButtonHint);
    form.installEventFilter(new StayNormal(&form));
}

void ShowModal(QDialog& form)
{
    if (!driver()) {
        form.exec();
        return;
    }
    form.setModal(true);
    form.show();
    // Copy: the driver may install another one for a nested form.
    ModalDriver play = driver();
    play(form);
    if (form.isVisible())
        form.hide();
}

void SetModalDriverForTesting(ModalDriver d)
{
    driver() = std::move(d);
}

} // namespace Gui
