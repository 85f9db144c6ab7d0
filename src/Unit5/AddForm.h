// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The add form: edits the reminder the add command has just created, then stores and saves it.

#include "Common/Gui/ReminderForm.h"

namespace Unit5 {

class TFormAdd : public Gui::ReminderForm {
    Q_OBJECT
public:
    TFormAdd();   // FormCreate

    QPushButton* const btnAddRec;

private:
    void btnAddRecClick();
    void btnCancelClick();
};

extern TFormAdd* FormAdd;

// Creates FormAdd unless it exists.
void CreateFormAdd();

// Fills FormAdd from Reminders[slot]; the reminder text gets the focus.
void LoadAddForm(int slot);

} // namespace Unit5
