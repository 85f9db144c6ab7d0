#pragma once
// The edit form: edits an existing reminder; the command that opened it stores the changes.

#include "Common/Gui/ReminderForm.h"

namespace Unit4 {

class TFormEdit : public Gui::ReminderForm {
    Q_OBJECT
public:
    TFormEdit();   // FormCreate

    QPushButton* const btnSaveRec;

private:
    void btnSaveRecClick();
    void btnCancelClick();
};

extern TFormEdit* FormEdit;

// Creates FormEdit unless it exists.
void CreateFormEdit();

// Fills FormEdit from Reminders[slot], with its caption and the slot number.
void LoadEditForm(int slot);
// Copies FormEdit into Reminders[slot], all or nothing (see Common::StoreForm).
void StoreEditForm(int slot);

} // namespace Unit4
