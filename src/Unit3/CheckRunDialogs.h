// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check run's dialogs as the user sees them: the current-reminder dialog and the two
// message boxes; the list to rebuild is handed in by whoever starts the run.

#include "Common/CheckRun.h"

#include <functional>

namespace Unit3 {

class CheckRunDialogs : public Common::CheckRunUi {
public:
    // Without a list (the command-line check) there is nothing to rebuild.
    explicit CheckRunDialogs(std::function<void()> rebuildList = {});

    bool AskYesNo(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    void ShowCurrentReminder() override;
    void ShowReminderList() override;

private:
    std::function<void()> rebuildList_;
};

// The check run, then the save of what it changed in the table only (expiry deletions, moves
// of the catch-up), also after a run that an error ended. Each failure shows its error box
// once. True when the run and the save both went through.
bool CheckRemindersAndSave(CheckRunDialogs& dialogs);

// The command-line check: the data file loaded when there is one, the check run with its
// dialogs and the save (which leaves an empty data file where there was none). Throws what the
// load throws; false when the run or its save failed (shown already).
bool CommandLineCheck();

} // namespace Unit3
