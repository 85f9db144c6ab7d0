// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/Controls.h"

#include "Common/Gui/Colours.h"

#include <QAbstractButton>
#include <QColor>
#include <QPalette>

namespace Gui {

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
