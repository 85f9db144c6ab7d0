#pragma once
// The check run's dialogs as the user sees them: the current-reminder dialog, the two
// message boxes and the main window's list.

#include "Common/CheckRun.h"

namespace Unit3 {

class CheckRunDialogs : public Common::CheckRunUi {
public:
    bool AskYesNo(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    void ShowCurrentReminder() override;
    void ShowReminderList() override;
};

} // namespace Unit3
