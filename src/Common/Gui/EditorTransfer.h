#pragma once
// Moving a reminder between the table and the add, edit and delete forms.

#include "Common/Gui/DayPanel.h"
#include "Common/Record.h"

namespace Gui {
class ReminderForm;
}

namespace Common {

// Fill the one instance of each form from Reminders[slot]. An unreadable stored date throws
// EConvertError before the form is shown.
void LoadAddForm(int slot);
void LoadEditForm(int slot);
void LoadDeleteForm(int slot);

// Copies the edit form into Reminders[slot], all or nothing (see StoreForm).
void StoreEditForm(int slot);

// Copies the form's controls into rec, field by field. Throws EConvertError when the interval
// or the notice days do not convert, EUnstorableText when a text holds a character the data
// file cannot store; rec may then be half written, so store into a copy.
void CopyFormToRecord(const Gui::ReminderForm& form, TReminderRec& rec);

// Copies the form into Reminders[slot]; when a number does not convert, the slot is left
// exactly as it was, so no half-edited record can reach the data file.
void StoreForm(const Gui::ReminderForm& form, int slot);

} // namespace Common
