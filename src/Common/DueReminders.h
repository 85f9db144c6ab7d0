// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a check run would bring before the user today, worked out without moving anything, and
// the desktop notice that tells of it.

#include "Common/CheckRun.h"
#include "Common/Record.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace Common {

struct DueReminder {
    int slot = 0;                             // 1 onwards
    Attention attention = Attention::Due;     // Due, or Expired (offered for deletion)
    Date date;                                // the date the run would show or ask about
    std::string text;                         // its ReminderText, in the record's code page
};

// The reminders of slots 1 to slots.size() that a check run on `today` would show or offer for
// deletion, in slot order, decided by the run's own examination on copies: the table is not
// changed. Throws EConvertError at the first date that does not read, where the run would stop.
std::vector<DueReminder> DueReminders(std::span<const TReminderRec> slots, Date today);

// Whether a check run on `today` would show this live reminder or offer it for deletion,
// worked out on a copy. A date that does not read says no: nothing could be shown for it.
bool IsDue(const TReminderRec& r, Date today);

// The notice's texts, in the record's code page: the summary, and one body line per
// reminder (its text and its date, nearest first) up to `maxLines`, then "and K more".
// Where the notification server offers no buttons, a last line says how to check them.
struct DueNotice {
    std::string summary;
    std::vector<std::string> lines;
};
inline constexpr std::size_t MaxNoticeLines = 5;
DueNotice MakeDueNotice(const std::vector<DueReminder>& due, bool serverHasButtons,
                        std::size_t maxLines = MaxNoticeLines);

} // namespace Common
