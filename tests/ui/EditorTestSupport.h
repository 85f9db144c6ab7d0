#pragma once
// What the editor form tests share: a fixture with the three forms, a record builder, and a
// way to play the user on a modal form.

#include "UiTestSupport.h"

#include "Common/Gui/EditorTransfer.h"
#include "Common/Gui/ReminderForm.h"
#include "Unit2/DeleteForm.h"
#include "Unit4/EditForm.h"
#include "Unit5/AddForm.h"

#include <QComboBox>

namespace TestSupport {

inline Common::TReminderRec reminder(const char* text, const char* start, const char* end, std::uint8_t frequency,
                                     std::uint8_t type, std::int32_t freqInt, std::int32_t noticeDays,
                                     const char* notes)
{
    RecordSpec s;
    s.text = text;
    s.start = start;
    s.end = end;
    s.frequency = frequency;
    s.type = type;
    s.freqInt = freqInt;
    s.noticeDays = noticeDays;
    s.notes = notes;
    return MakeRecord(s);
}
inline Common::TReminderRec withFrequency(int k)
{
    return reminder("Reminder", "01/15/2025", "12/31/2029", std::uint8_t(k), Common::rtEventReminder, 1, 0, "");
}
inline Common::TReminderRec withDates(const char* start, const char* end)
{
    return reminder("Reminder", start, end, Common::frOneTime, Common::rtEventReminder, 1, 0, "");
}

// Plays the user on a modal form: the action runs while the form is shown.
template <class Action>
void whileShown(QDialog& form, Action action)
{
    Gui::SetModalDriverForTesting([&](QDialog&) { action(); });
    Gui::ShowModal(form);
    Gui::SetModalDriverForTesting(nullptr);
}

// A user's choice in a drop-down list, as opposed to setting the index from code.
inline void choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(index);
}

class EditorTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Unit5::CreateFormAdd();
        Unit4::CreateFormEdit();
        Unit2::CreateForm2();
    }
    void TearDown() override
    {
        for (QDialog* f : forms())
            f->hide();
        UiTest::TearDown();
    }
    static QList<Gui::ReminderForm*> forms() { return {Unit5::FormAdd, Unit4::FormEdit, Unit2::Form2}; }

    // Fills the form for slot 1 as its opener would.
    static void load(Gui::ReminderForm* form)
    {
        if (form == Unit5::FormAdd)
            Common::LoadAddForm(1);
        else if (form == Unit4::FormEdit)
            Common::LoadEditForm(1);
        else
            Common::LoadDeleteForm(1);
    }
};

} // namespace TestSupport
