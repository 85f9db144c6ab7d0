// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/DueReminders.h"

#include "Common/Errors.h"

#include <algorithm>

namespace Common {

// Works out which reminders are due on a given day and words the notice about them. Both
// DueReminders and IsDue leave the decision to ExamineReminder, run on a copy so that the caller's
// record stays untouched. They differ on an unreadable date: the list lets the exception through,
// while IsDue answers no. MakeDueNotice turns such a list into the summary and body lines.
std::vector<DueReminder> DueReminders(std::span<const TReminderRec> slots, Date today)
{
    std::vector<DueReminder> due;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].isDeleted())
            continue;
        TReminderRec copy = slots[i];
        const Examination e = ExamineReminder(copy, today);
        if (e.attention != Attention::NotDue)
            due.push_back({int(i) + 1, e.attention, e.due, slots[i].ReminderText.str()});
    }
    return due;
}

bool IsDue(const TReminderRec& r, Date today)
{
    TReminderRec copy = r;
    try {
        return ExamineReminder(copy, today).attention != Attention::NotDue;
    } catch (const EConvertError&) {
        return false;
    }
}

DueNotice MakeDueNotice(const std::vector<DueReminder>& due, bool serverHasButtons, std::size_t maxLines)
{
    DueNotice notice;
    notice.summary = due.size() == 1 ? "1 reminder due" : std::to_string(due.size()) + " reminders due";

    // Pointers avoid copying the entries and leave the caller's order alone; they hold only while
    // due is unchanged.
    std::vector<const DueReminder*> nearest;
    for (const DueReminder& d : due)
        nearest.push_back(&d);
    // Overdue first, then today, then the days ahead; a day's reminders in the list's order.
    std::stable_sort(nearest.begin(), nearest.end(),
                     [](const DueReminder* a, const DueReminder* b) { return a->date < b->date; });

    const std::size_t shown = std::min(nearest.size(), maxLines);
    for (std::size_t i = 0; i < shown; ++i) {
        const DueReminder& d = *nearest[i];
        notice.lines.push_back(d.text + ", " + FormatDateText(d.date)
                               + (d.attention == Attention::Expired ? ", past its end date" : ""));
    }
    // With 7 due and maxLines 5, five lines are followed by "and 2 more". This line and the one
    // below come on top of maxLines.
    if (shown < nearest.size())
        notice.lines.push_back("and " + std::to_string(nearest.size() - shown) + " more");
    if (!serverHasButtons)
        notice.lines.push_back("Run Quorvel to check them");
    return notice;
}

} // namespace Common
