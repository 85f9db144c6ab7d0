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

// Enter on a focused button presses that button, not the form's default one, as on the desktop
// the forms were designed for. False when no enabled button has the focus.
bool PressFocusedButton(const QWidget& window);

} // namespace Gui
