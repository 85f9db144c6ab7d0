// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit4/EditForm.h"

#include "Common/Gui/EditorTransfer.h"
#include "Common/Gui/DateField.h"
#include "Common/Gui/DayPanel.h"
#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/Modal.h"
#include "Common/ReminderTable.h"
#include "Common/SharedState.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace Unit4 {

TFormEdit* FormEdit = nullptr;

namespace {

const Gui::ReminderFormDesign Design{
    .objectName = "FormEdit",
    .title = "FormEdit",   // LoadEditForm gives the real caption
    .titleLabel = "Edit a Reminder",
    .geometry = QRect(77, 81, 678, 354),
    .fixedBorder = true,
    .editable = true,
    .label1 = {24, 75},
    .label2 = {196, 16, 329, 41},
    .label3 = {53, 110},
    .label4 = {364, 110},
    .label5 = {18, 141},
    .label6 = {48, 175},
    .label7 = {320, 174},
    .label8 = {453, 174},
    .label9 = {14, 201},
    .lblRecNo = Gui::Place{510, 73},
    .txtReminderText = {124, 73, 273, 24},
    .startDate = {124, 105, 234, 24},
    .endDate = {429, 105, 233, 24},
    .cmbReminderType = {124, 137, 377, 24},
    .cmbFrequency = {124, 169, 144, 24},
    .txtFreqInt = {403, 169, 33, 24},
    .txtNoticeDays = {531, 169, 34, 24},
    .txtNotes = {124, 209, 433, 73},
    .actionName = "btnSaveRec",
    .actionText = "&Save changes",
    .action = {179, 297, 106, 25},
    .cancelText = "&Cancel changes",
    .cancel = {404, 297, 106, 25},
    .tabOrder = {"txtReminderText", "StartDate", "EndDate", "cmbReminderType", "cmbFrequency", "txtFreqInt",
                 "txtNoticeDays", "btnSaveRec", "btnCancel", "txtNotes"},
};

} // namespace

TFormEdit::TFormEdit()
    : Gui::ReminderForm(Design, [this] { btnSaveRecClick(); }, [this] { btnCancelClick(); })
    , btnSaveRec(actionButton())
{
    Common::FormEditCreated = true;
    Gui::AttachDayPanel(*this);
}

void TFormEdit::btnSaveRecClick()
{
    // The store runs after the form has closed; convert the numbers now, so a bad one keeps
    // the form open with the user's input instead of failing once it is gone.
    Gui::Guarded([this] {
        Common::TReminderRec trial{};
        Gui::CopyFormToRecord(*this, trial);
        Common::EditCancelled = Common::ecStore;
        accept();   // ends the showing without the close event, which means Cancel
    });
}

void TFormEdit::btnCancelClick()
{
    Gui::Guarded([this] {
        Common::EditCancelled = Common::ecCancelled;
        accept();
    });
}

void TFormEdit::closeEvent(QCloseEvent* event)
{
    // The close box means Cancel: an outcome left from an earlier use would otherwise store
    // what was typed.
    Common::EditCancelled = Common::ecCancelled;
    Gui::ReminderForm::closeEvent(event);
}

void CreateFormEdit()
{
    if (!Common::FormEditCreated)
        FormEdit = new TFormEdit;
}

void LoadEditForm(int slot)
{
    FormEdit->setWindowTitle(QStringLiteral("*** Reminder Edit ***"));
    FormEdit->setAccessibleName(QStringLiteral("Reminder Edit"));   // the stars are for the eye
    Gui::LoadForm(*FormEdit, slot);
    FormEdit->txtReminderText->setFocus();
    FormEdit->lblRecNo->setText(QString::number(slot));
    FormEdit->lblRecNo->setAccessibleName(QStringLiteral("Record number %1").arg(slot));
    FormEdit->lblRecNo->adjustSize();
}

void StoreEditForm(int slot)
{
    Gui::StoreForm(*FormEdit, slot);
}

bool EditReminder(int slot)
{
    CreateFormEdit();
    LoadEditForm(slot);
    Gui::ShowModal(*FormEdit);
    if (Common::EditCancelled != Common::ecStore) {
        LoadEditForm(slot);
        return false;
    }
    Common::ChangeAndSave(slot, [slot] { StoreEditForm(slot); });
    return true;
}

} // namespace Unit4
