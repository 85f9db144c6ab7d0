// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The edit form: edits an existing reminder; the command that opened it stores the changes.

#include "Common/Gui/ReminderForm.h"

namespace Unit4 {

class TFormEdit : public Gui::ReminderForm {
    Q_OBJECT
public:
    TFormEdit();   // FormCreate

    QPushButton* const btnSaveRec;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void btnSaveRecClick();
    void btnCancelClick();
};

extern TFormEdit* FormEdit;

// Creates FormEdit unless it exists.
void CreateFormEdit();

// Fills FormEdit from Reminders[slot], with its caption and the slot number.
void LoadEditForm(int slot);
// Copies FormEdit into Reminders[slot], all or nothing (see Gui::StoreForm).
void StoreEditForm(int slot);

// Edits the reminder in `slot`: creates the form if need be, fills it, shows it and, unless
// it was cancelled, stores and saves the changes (a failed save puts the slot back and
// throws); a cancelled form is filled again from the unchanged reminder. True when stored.
bool EditReminder(int slot);

} // namespace Unit4
