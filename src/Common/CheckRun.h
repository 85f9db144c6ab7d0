// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check run: one pass over the table that brings every reminder needing attention today
// before the user.

#include "Common/DateText.h"
#include "Common/Record.h"

#include <string>

namespace Common {

// The date the examined reminder is shown for: its date, after any catch-up moved it.
extern Date DueDate;

// What the check run needs from the program around it. The UI shows Form3 modally and message
// boxes; tests play a scripted user.
class CheckRunUi {
public:
    virtual ~CheckRunUi() = default;
    virtual bool AskYesNo(const std::string& text) = 0;          // the expiry question; true only for Yes
    virtual void ShowInformation(const std::string& text) = 0;   // "There are no current reminders."
    virtual void ShowCurrentReminder() = 0;                      // shows the dialog for CurRec modally; leaves the user's choice in CurResult
    virtual void ShowReminderList() = 0;                         // rebuild the main window's list (after each Acknowledge)
};

// What the run makes of one live reminder on a day.
enum class Attention { NotDue, Expired, Due };

struct Examination {
    Attention attention = Attention::NotDue;
    Date due;    // the date it is asked or shown for: after a catch-up, the date it reached
    Date next;   // the first day of its notice window, or after a catch-up the date it reached
    Date last;   // its end date
};

// The run's decision on a live reminder: past its end date, not yet inside its notice window,
// or due. An Event Notice that has fallen behind is caught up first, in r itself: the run keeps
// the moves, a caller that must change nothing passes a copy. One the catch-up finished is
// NotDue and marked deleted. Throws EConvertError for a date that does not read.
Examination ExamineReminder(TReminderRec& r, Date today);

inline constexpr const char* NoCurrentRemindersMessage = "There are no current reminders.";

// Examines slots 1 to RecCount in order. EConvertError (a bad date) and EInOutError (a failed
// save) end the run and reach the caller; what was changed or saved before stays so.
void CheckReminders(CheckRunUi& ui);

} // namespace Common
