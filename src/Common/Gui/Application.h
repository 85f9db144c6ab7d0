// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every run of the program (and every UI test) sets up before the first window.

#include <QFont>
#include <QString>

class QWidget;

namespace Gui {

// The program's icon, built into the program.
extern const QString ProgramIconFile;

// Application title "Quorvel", its window icon, font substitutes for the faces the forms
// name, and the core's plain message box and program end.
void SetUpApplication();

// A font by face and character height in pixels; missing faces fall back to installed ones.
QFont PixelFont(const QString& family, int pixels, bool bold = false, bool italic = false);

// Enter presses the focused button of the window, and the default-button frame follows the
// focus: on a focused button it marks that one, elsewhere the window's own default (if any).
// Call once the window's buttons exist.
void EnterPressesFocusedButton(QWidget& window);

} // namespace Gui
