// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/Controls.h"

#include <QAbstractButton>
#include <QColor>
#include <QPalette>

namespace Gui {

void SetTextColor(QWidget* control, const QColor& color)
{
    // Buttons draw their caption in ButtonText, everything else in WindowText.
    const QPalette::ColorRole role =
        qobject_cast<QAbstractButton*>(control) ? QPalette::ButtonText : QPalette::WindowText;
    QPalette palette = control->palette();
    palette.setColor(role, color);
    control->setPalette(palette);
}

} // namespace Gui
