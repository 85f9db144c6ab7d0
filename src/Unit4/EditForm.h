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

} // namespace Unit4
