// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which due reminders have been brought before the user today, so that the same set is
// notified at most once a day. Kept per data file under $XDG_STATE_HOME/quorvel/.

#include "Common/DueReminders.h"

#include <string>
#include <vector>

namespace Common {

class NoticeMemory {
public:
    // The memory of the data file of that name (relative to the current directory).
    explicit NoticeMemory(const std::string& dataFile);

    // True when every reminder of `due` was notified on `today` already. A missing or
    // unreadable memory knows of none.
    bool AllNotified(const std::vector<DueReminder>& due, Date today) const;
    // Adds `due` to what was notified on `today`. Throws EInOutError when it cannot be kept.
    void Remember(const std::vector<DueReminder>& due, Date today) const;

    const std::string& file() const { return file_; }

private:
    std::string file_;
};

} // namespace Common
