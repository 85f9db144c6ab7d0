#include "Common/Gui/Modal.h"

#include <QDialog>

namespace Gui {
namespace {

ModalDriver& driver()
{
    static ModalDriver d;
    return d;
}

} // namespace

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
