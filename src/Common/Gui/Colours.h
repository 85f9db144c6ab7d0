// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text colours that stay readable on whatever palette the desktop gives: the design's named
// colours where they read, lighter or darker shades of the same hue where they do not.

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

namespace Gui {

// The contrast ratio of two colours, 1 to 21, from their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);

// The least contrast asked of any text against its background.
inline constexpr double ReadableContrast = 4.5;

// The colour itself where it reads well on the background; otherwise the nearest shade of it,
// towards white on a dark background and towards black on a light one, that does.
QColor Readable(const QColor& colour, const QColor& background);

// One of the design's named colours on a background: as it is on a light one, a lighter shade
// of its hue where that is needed on a dark one.
QColor NamedColourOn(const QColor& named, const QColor& background);

// Runs apply now, and again whenever the desktop's palette changes, once the widgets have it.
void FollowPalette(QWidget* w, std::function<void()> apply);

// A disabled field's text, which the palette greys out to about 2 : 1, made readable.
void KeepDisabledTextReadable(QWidget* w);

} // namespace Gui
