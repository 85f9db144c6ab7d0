// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/CheckRun.h"

#include "Common/NextOccurrence.h"
#include "Common/Record.h"
#include "Common/ReminderTable.h"
#include "Common/SharedState.h"

#include <cstdint>

namespace Common {

Date DueDate;

namespace {

enum class After { NextSlot, StopRun };

// Line breaks are single carriage returns; the notes with their two breaks are cut to 255.
std::string expiryQuestion(const TReminderRec& r)
{
    const std::string notes = r.Notes.str() + "\r\r";
    return "Reminder for " + FormatDateText(DueDate) + ":\r\r" + r.ReminderText.str() + "\r" + notes.substr(0, 255)
           + "This reminder is past its end date. " + "Do you wish to delete this reminder at this time?";
}

// Examines one slot until it says to go on: after Acknowledge, Print, Edit or an unknown
// outcome the same reminder is looked at again with whatever date it now has. today is read
// again whenever the user has answered, since a box may stay open past midnight.
After examine(int slot, CheckRunUi& ui, int& shown, Date& today)
{
    for (;;) {
        TReminderRec& r = Reminders[slot];
        if (r.isDeleted())
            return After::NextSlot;
        const Examination e = ExamineReminder(r, today);
        DueDate = e.due;
        NextDate = e.next;
        LastDate = e.last;
        if (e.attention == Attention::Expired) {
            const bool yes = ui.AskYesNo(expiryQuestion(r));
            today = Today();
            if (yes)
                r.Deleted = 1;
            return After::NextSlot;
        }
        if (e.attention == Attention::NotDue)
            return After::NextSlot;

        ++shown;
        CurRec = slot;
        ui.ShowCurrentReminder();
        today = Today();
        switch (CurResult) {
        case crAcknowledge:
            AdvanceReminder(slot);
            SaveReminders();
            ui.ShowReminderList();
            // A task has moved on from today: with notice days of a step or more it would
            // only be shown again, for ever. An event is caught up one occurrence at a time.
            if (r.ReminderType == rtTaskReminder)
                return After::NextSlot;
            break;
        case crIgnore:
            return After::NextSlot;
        case crStop:
            return After::StopRun;
        default:
            break;
        }
    }
}

} // namespace

Examination ExamineReminder(TReminderRec& r, Date today)
{
    Examination e;
    e.due = ParseDateText(r.StartDate.view());
    e.next = e.due - std::chrono::days(r.NoticeDays);
    e.last = ParseDateText(r.EndDate.view());

    if (today > e.last) {
        e.attention = Attention::Expired;
        return e;
    }
    if (today < e.next)
        return e;

    // An Event Notice is only worth showing on the day itself: one that has fallen behind
    // is moved on until it reaches today or later. A move that finishes the reminder or
    // does not bring it forward (one time, no days chosen, an interval of 0 or less) ends
    // the catch-up, so it cannot loop.
    if (r.ReminderType == rtEventNotice) {
        const CaughtUp caught = CatchUpRecord(r, e.due, e.next, e.last, today);
        e.next = caught.next;
        if (r.isDeleted() || today < e.next)
            return e;
        // Shown for the date it has reached.
        e.due = caught.due;
    }
    e.attention = Attention::Due;
    return e;
}

void CheckReminders(CheckRunUi& ui)
{
    int shown = 0;
    Date today = Today();
    // Taken once: nothing in the run adds or removes slots.
    const int count = RecCount;
    for (int slot = 1; slot <= count; ++slot) {
        if (examine(slot, ui, shown, today) == After::StopRun)
            return;
    }
    if (shown == 0)
        ui.ShowInformation(NoCurrentRemindersMessage);
}

} // namespace Common
