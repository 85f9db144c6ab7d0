// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit2/DeleteForm.h"

#include "Common/Gui/DateField.h"
#include "Common/Gui/EditorTransfer.h"
#include "Common/Gui/ErrorGuard.h"
#include "Common/SharedState.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace Unit2 {

// Builds the delete form, shows one reminder in it and leaves the user's choice in
// Common::DelResult. CreateForm2 has to run before LoadDeleteForm, which dereferences Form2. Both
// buttons end in answer, which stores drDelete or drKeep and closes the form; the reminder itself
// is not deleted here.
TForm2* Form2 = nullptr;

namespace {

// In the tab order btnCancel comes before btnDelRec, although it stands to the right of it (x 305
// against 176).
const Gui::ReminderFormDesign Design{
    .objectName = "Form2",
    .title = "Delete A Reminder",
    .titleLabel = "Delete a Reminder",
    .geometry = QRect(37, 100, 710, 382),
    .fixedBorder = false,
    .editable = false,
    .label1 = {25, 80},
    .label2 = {184, 16, 329, 41},
    .label3 = {54, 112},
    .label4 = {369, 112},
    .label5 = {19, 144},
    .label6 = {49, 176},
    .label7 = {284, 176},
    .label8 = {404, 176},
    .label9 = {15, 208},
    .lblRecNo = std::nullopt,
    .txtReminderText = {130, 72, 273, 24},
    .startDate = {130, 104, 224, 24},
    .endDate = {431, 104, 243, 24},
    .cmbReminderType = {130, 136, 377, 24},
    .cmbFrequency = {130, 168, 145, 24},
    .txtFreqInt = {348, 168, 33, 24},
    .txtNoticeDays = {469, 168, 33, 24},
    .txtNotes = {130, 212, 433, 73},
    .actionName = "btnDelRec",
    .actionText = "&Delete it now",
    .action = {176, 299, 97, 25},
    .cancelText = "&Cancel",
    .cancel = {305, 299, 74, 25},
    .tabOrder = {"txtReminderText", "StartDate", "EndDate", "cmbReminderType", "cmbFrequency", "txtFreqInt",
                 "txtNoticeDays", "btnCancel", "btnDelRec", "txtNotes"},
};

} // namespace

TForm2::TForm2()
    : Gui::ReminderForm(Design, [this] { btnDelRecClick(); }, [this] { btnCancelClick(); })
    , btnDelRec(actionButton())
{
    // Tells CreateForm2 that the form exists; SecondaryForms::DestroyAll clears it again.
    Common::Form2Created = true;
}

void TForm2::showEvent(QShowEvent* event)
{
    Gui::ReminderForm::showEvent(event);
    // Every data control is disabled; the safe answer has the focus.
    btnCancel->setFocus();
}

void TForm2::btnDelRecClick()
{
    answer(Common::drDelete);
}

void TForm2::btnCancelClick()
{
    answer(Common::drKeep);
}

void TForm2::answer(std::uint8_t result)
{
    // The choice is stored before close, so code that runs on closing already finds it in
    // DelResult.
    Gui::Guarded([this, result] {
        Common::DelResult = result;
        close();
    });
}

void CreateForm2()
{
    // Tests the flag and not the pointer; the constructor sets it, so a second call keeps the
    // existing form.
    if (!Common::Form2Created)
        Form2 = new TForm2;
}

void LoadDeleteForm(int slot)
{
    Gui::LoadForm(*Form2, slot);
}

} // namespace Unit2
