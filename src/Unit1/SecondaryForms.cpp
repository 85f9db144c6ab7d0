// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1/SecondaryForms.h"

#include "About/AboutBox.h"
#include "Common/Gui/Printer.h"
#include "Common/SharedState.h"
#include "Unit2/DeleteForm.h"
#include "Unit3/CurrentReminderDialog.h"
#include "Unit4/EditForm.h"
#include "Unit5/AddForm.h"

namespace Unit1 {
namespace {

// Takes down the forms made on demand: each pointer is deleted and nulled and its flag cleared
// together, so that CreateForm2, for one, builds a new form afterwards.
template <class Form>
void destroy(Form*& form, bool& created)
{
    // Deleting a null pointer does nothing, so no flag is tested first.
    delete form;
    form = nullptr;
    created = false;
}

} // namespace

void SecondaryForms::DestroyAll()
{
    destroy(Unit3::Form3, Common::Form3Created);
    destroy(Unit4::FormEdit, Common::FormEditCreated);
    destroy(About::AboutBox, Common::AboutBoxCreated);
    destroy(Unit5::FormAdd, Common::FormAddCreated);
    destroy(Unit2::Form2, Common::Form2Created);
    Gui::ReleasePrinter();
}

} // namespace Unit1
