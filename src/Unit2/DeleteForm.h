// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The delete form: a read-only view of one reminder that asks whether to delete it.

#include "Common/Gui/ReminderForm.h"

#include <cstdint>

namespace Unit2 {

class TForm2 : public Gui::ReminderForm {
    Q_OBJECT
public:
    TForm2();   // FormCreate

    QPushButton* const btnDelRec;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnDelRecClick();
    void btnCancelClick();
    // Leaves the choice in DelResult and closes the form.
    void answer(std::uint8_t result);
};

extern TForm2* Form2;

// Creates Form2 unless it exists.
void CreateForm2();

// Fills Form2 from Reminders[slot].
void LoadDeleteForm(int slot);

} // namespace Unit2
