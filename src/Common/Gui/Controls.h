// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Making a form's controls from its layout table: each one named (its objectName is the name
// the table gives it) and put at its place.

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QColor;
class QRect;
class QSize;

namespace Gui {

// Left and top in the parent's client area; a width of 0 sizes the control to its text.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A new control of kind W on parent: named, in the given font (else the parent's), showing
// text (for the kinds that show one), at its place.
template <class W>
W* MakeControl(QWidget* parent, const QString& name, const Place& place, const QString& text = {},
               const std::optional<QFont>& font = std::nullopt)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    if (font)
        w->setFont(*font);
    if constexpr (requires { w->setText(text); }) {
        if (!text.isEmpty())
            w->setText(text);
    }
    if (place.width == 0) {
        w->adjustSize();
        w->move(place.left, place.top);
    } else {
        w->setGeometry(place.left, place.top, place.width, place.height);
    }
    return w;
}

// The window's controls lie on a face of the designed size, returned here, inside a frameless
// scroll area that fills the window. Where the window is smaller (a small or scaled screen, a
// shrunk window) the face scrolls, every control keeps its place, and the control that takes
// the focus is brought into view.
QWidget* MakeScrollingFace(QWidget& window, const QSize& size);

// Lets a face made by MakeScrollingFace take the window's room beyond its designed size, which
// stays its least: below it, it scrolls as before.
void LetFaceGrow(QWidget* face);

// A window's frame rectangle kept within the available geometry of its screen: moved in as far
// as needed, and made smaller only where it cannot fit. A rectangle that fits is returned as is.
QRect WithinScreen(const QRect& frame, const QWidget& window);

// The colour a label or a button draws its text in, or a shade of it that reads on the palette.
void SetTextColor(QWidget* control, const QColor& color);

} // namespace Gui
