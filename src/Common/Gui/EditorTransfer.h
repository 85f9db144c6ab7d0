// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moving a reminder between the table and a reminder form. The forms' own units name these
// for each form (LoadAddForm, LoadEditForm, StoreEditForm, LoadDeleteForm).

#include "Common/Gui/DayPanel.h"
#include "Common/Record.h"

namespace Gui {

class ReminderForm;

// Fills the form's fields from Reminders[slot]: text, type, dates, frequency and interval,
// then the day panel (or, on a form without one, the interval rule), then notice days and
// notes. An unreadable stored date throws EConvertError before the form is shown.
void LoadForm(ReminderForm& form, int slot);

// Copies the form's controls into rec, field by field. Throws EConvertError when the interval
// or the notice days do not convert, EUnstorableText when a text holds a character the data
// file cannot store; rec may then be half written, so store into a copy.
void CopyFormToRecord(const ReminderForm& form, Common::TReminderRec& rec);

// Copies the form into Reminders[slot]; when a number does not convert, the slot is left
// exactly as it was, so no half-edited record can reach the data file.
void StoreForm(const ReminderForm& form, int slot);

} // namespace Gui
