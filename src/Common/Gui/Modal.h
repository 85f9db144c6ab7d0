// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Showing a form modally. Tests install a driver that plays the user's part on the shown
// form (fills fields, clicks a button) instead of entering a real modal loop.

#include <functional>

class QDialog;

namespace Gui {

// Shows the form modally and returns when it has closed.
void ShowModal(QDialog& form);

// A modal form's frame: its title and close box, no minimise or maximise. A minimised modal
// form is easily lost, above all in the command-line check, which has no main window to come
// back from; where the window manager offers them anyway, the form comes straight back.
void UseModalFrame(QDialog& form);

using ModalDriver = std::function<void(QDialog& form)>;
// With a driver set, ShowModal shows the form, calls the driver, and hides the form if the
// driver left it open. Pass nullptr to go back to real modal loops.
void SetModalDriverForTesting(ModalDriver driver);

} // namespace Gui
