// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QList>
#include <QPoint>

namespace TestSupport {

inline Common::TReminderRec withFrequency(int k)
{
    return MakeRecord({.frequency = std::uint8_t(k)});
}
inline Common::TReminderRec withDates(const char* start, const char* end)
{
    return MakeRecord({.start = start, .end = end});
}

// One reminder of each kind of frequency.
inline Common::TReminderRec oneTimeReminder()
{
    return MakeRecord({.text = "Dentist", .start = "03/07/2025", .end = "03/07/2025",
                       .frequency = Common::frOneTime, .type = Common::rtTaskReminder, .freqInt = 1,
                       .noticeDays = 3, .notes = "Bring the card"});
}
inline Common::TReminderRec everyNReminder()
{
    return MakeRecord({.text = "Water filter", .start = "02/01/2025", .end = "12/31/2030",
                       .frequency = Common::frEveryNWeeks, .type = Common::rtTaskReminder, .freqInt = 3,
                       .noticeDays = 1});
}
inline Common::TReminderRec weekReminder()
{
    Common::TReminderRec r = MakeRecord({.text = "Gym", .start = "01/15/2025", .end = "12/31/2029",
                                         .frequency = Common::frNTimesPerWeek, .type = Common::rtEventReminder,
                                         .freqInt = 1, .noticeDays = 0, .notes = "Shoes\r\nTowel"});
    r.WeekDays[2] = r.WeekDays[5] = 1;   // Monday, Thursday
    r.MonthDays[3] = 1;                   // not the chosen frequency: must survive untouched
    return r;
}
inline Common::TReminderRec monthReminder()
{
    Common::TReminderRec r = MakeRecord({.text = "Rent", .start = "01/31/2025", .end = "12/31/2029",
                                         .frequency = Common::frNTimesPerMonth, .type = Common::rtMoneyReminder,
                                         .freqInt = 1, .noticeDays = -2});
    r.MonthDays[11] = r.MonthDays[31] = 1;
    r.WeekDays[1] = 1;
    return r;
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

// Fills the form for slot 1 as its opener would.
inline void LoadForSlot1(Gui::ReminderForm* form)
{
    if (form == Unit5::FormAdd)
        Unit5::LoadAddForm(1);
    else if (form == Unit4::FormEdit)
        Unit4::LoadEditForm(1);
    else
        Unit2::LoadDeleteForm(1);
}

// Where each editor form's frame opens, from the layout tables.
struct DesignedPlace {
    Gui::ReminderForm* form;
    QPoint frameTopLeft;
};
inline QList<DesignedPlace> DesignedPlaces()
{
    return {{Unit5::FormAdd, {48, 85}}, {Unit4::FormEdit, {77, 85}}, {Unit2::Form2, {37, 100}}};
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
    static QList<Gui::ReminderForm*> forms() { return {Unit5::FormAdd, Unit4::FormEdit, Unit2::Form2}; }

    static void load(Gui::ReminderForm* form) { LoadForSlot1(form); }
};

} // namespace TestSupport
