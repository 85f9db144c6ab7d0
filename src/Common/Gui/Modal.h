#pragma once
// Showing a form modally. Tests install a driver that plays the user's part on the shown
// form (fills fields, clicks a button) instead of entering a real modal loop.

#include <functional>

class QDialog;

namespace Gui {

// Shows the form modally and returns when it has closed.
void ShowModal(QDialog& form);

using ModalDriver = std::function<void(QDialog& form)>;
// With a driver set, ShowModal shows the form, calls the driver, and hides the form if the
// driver left it open. Pass nullptr to go back to real modal loops.
void SetModalDriverForTesting(ModalDriver driver);

} // namespace Gui
