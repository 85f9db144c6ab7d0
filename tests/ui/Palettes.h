// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Palettes a desktop theme may hand the program.

#include <QPalette>

#include <utility>

namespace TestSupport {

// The dark palette Fusion is commonly given.
inline QPalette DarkPalette()
{
    QPalette p;
    // The window colour also serves for buttons and disabled input fields, and grey for disabled
    // texts.
    const QColor window(53, 53, 53), grey(127, 127, 127);
    for (auto [role, colour] : {std::pair{QPalette::Window, window}, {QPalette::WindowText, QColor(Qt::white)},
                                {QPalette::Base, QColor(42, 42, 42)}, {QPalette::AlternateBase, QColor(66, 66, 66)},
                                {QPalette::Text, QColor(Qt::white)}, {QPalette::Button, window},
                                {QPalette::ButtonText, QColor(Qt::white)}, {QPalette::Highlight, QColor(42, 130, 218)},
                                {QPalette::HighlightedText, QColor(Qt::black)}})
        p.setColor(role, colour);
    // Setting a role without a group sets it for active, inactive and disabled alike. The disabled
    // colours must therefore come after the loop above, which would otherwise overwrite them.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, grey);
    // Disabled fields take the window's colour instead of the darker base.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

} // namespace TestSupport
