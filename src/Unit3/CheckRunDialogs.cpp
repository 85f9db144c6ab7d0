// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit3/CheckRunDialogs.h"

#include "Common/DataVersion.h"
#include "Common/Errors.h"
#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/MessageBoxes.h"
#include "Common/Gui/Modal.h"
#include "Common/Gui/RecordText.h"
#include "Common/ReminderTable.h"
#include "Unit3/CurrentReminderDialog.h"

#include <optional>
#include <string>
#include <utility>

namespace Unit3 {

CheckRunDialogs::CheckRunDialogs(std::function<void()> rebuildList) : rebuildList_(std::move(rebuildList)) {}

bool CheckRunDialogs::AskYesNo(const std::string& text)
{
    return Gui::AskYesNo(Gui::FromRecord(text));
}

void CheckRunDialogs::ShowInformation(const std::string& text)
{
    Gui::ShowInformation(Gui::FromRecord(text));
}

void CheckRunDialogs::ShowCurrentReminder()
{
    // In the command-line check nothing has created the dialog yet.
    CreateForm3();
    Gui::ShowModal(*Form3);
}

void CheckRunDialogs::ShowReminderList()
{
    if (rebuildList_)
        rebuildList_();
}

bool CheckRemindersAndSave(CheckRunDialogs& dialogs)
{
    std::optional<std::string> runSaveError;   // an Acknowledge that could not be saved
    const bool ran = Gui::Guarded([&] {
        try {
            Common::CheckReminders(dialogs);
        } catch (const Common::EInOutError& e) {
            runSaveError = e.what();
            throw;
        }
    });
    bool saved = false;
    Gui::Guarded([&] {
        try {
            Common::SaveReminders();
            saved = true;
        } catch (const Common::EInOutError& e) {
            // The same failure a moment ago has had its box already.
            if (runSaveError != e.what())
                throw;
        }
    });
    return ran && saved;
}

bool CommandLineCheck()
{
    // The run rewrites the file: a record of another version must stop it first.
    Common::DataVersion = Common::ProgramMajorVersion;
    if (!Common::LoadRemindersIfPresent()) {
        Common::SaveReminders();
        return true;
    }
    // Saves what the user confirmed also when an error ends the run.
    CheckRunDialogs dialogs;
    return CheckRemindersAndSave(dialogs);
}

} // namespace Unit3
