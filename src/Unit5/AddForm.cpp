// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit5/AddForm.h"

#include "Common/Gui/EditorTransfer.h"
#include "Common/Gui/DateField.h"
#include "Common/Gui/DayPanel.h"
#include "Common/Gui/ErrorGuard.h"
#include "Common/ReminderTable.h"
#include "Common/SharedState.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace Unit5 {

// Builds the form for adding a reminder from a fixed design and handles its two buttons; loading,
// storing and layout come from the shared Gui code. CreateFormAdd must have run before
// LoadAddForm, which goes straight through FormAdd. The add button stores into slot
// Common::CurRec, not into the slot given to LoadAddForm, so both must name the same reminder
// while the form is open.
TFormAdd* FormAdd = nullptr;

namespace {

const Gui::ReminderFormDesign Design{
    .objectName = "FormAdd",
    .title = "Add A Reminder",
    .titleLabel = "Add a Reminder",
    .geometry = QRect(48, 85, 717, 399),
    .fixedBorder = false,
    .editable = true,
    .label1 = {31, 80},
    .label2 = {160, 16, 329, 41},
    .label3 = {60, 112},
    .label4 = {388, 109},
    .label5 = {25, 144},
    .label6 = {55, 176},
    .label7 = {298, 173},
    .label8 = {427, 173},
    .label9 = {21, 213},
    .lblRecNo = std::nullopt,
    .txtReminderText = {127, 72, 273, 24},
    .startDate = {127, 104, 226, 24},
    .endDate = {453, 104, 236, 24},
    .cmbReminderType = {127, 136, 377, 24},
    .cmbFrequency = {127, 168, 145, 24},
    .txtFreqInt = {378, 168, 33, 24},
    .txtNoticeDays = {503, 168, 33, 24},
    .txtNotes = {127, 221, 433, 73},
    .actionName = "btnAddRec",
    .actionText = "&Add it now",
    .action = {182, 304, 75, 25},
    .cancelText = "&Cancel",
    .cancel = {406, 304, 74, 25},
    .tabOrder = {"txtReminderText", "StartDate", "EndDate", "cmbReminderType", "cmbFrequency", "txtFreqInt",
                 "txtNoticeDays", "txtNotes", "btnAddRec", "btnCancel"},
};

} // namespace

TFormAdd::TFormAdd()
    : Gui::ReminderForm(Design, [this] { btnAddRecClick(); }, [this] { btnCancelClick(); })
    , btnAddRec(actionButton())
{
    // CreateFormAdd tests this flag, not the pointer, so setting it here keeps a second form from
    // being made.
    Common::FormAddCreated = true;
    Gui::AttachDayPanel(*this);
}

void TFormAdd::btnAddRecClick()
{
    // A bad number or a failed save leaves the form open with everything the user typed.
    Gui::Guarded([this] {
        // The store comes first because the save writes out the table. An exception from either
        // skips the close below; only EDataFileChanged closes the form before it goes on to the
        // guard.
        Gui::StoreForm(*this, Common::CurRec);
        try {
            Common::SaveReminders();
        } catch (const Common::EDataFileChanged&) {
            close();   // the table holds the file as it is now; the new slot is gone
            throw;
        }
        close();
    });
}

void TFormAdd::btnCancelClick()
{
    // Closes without copying the typed values into the table.
    Gui::Guarded([this] { close(); });
}

void CreateFormAdd()
{
    if (!Common::FormAddCreated)
        FormAdd = new TFormAdd;
}

void LoadAddForm(int slot)
{
    Gui::LoadForm(*FormAdd, slot);
    FormAdd->txtReminderText->setFocus();
}

} // namespace Unit5
