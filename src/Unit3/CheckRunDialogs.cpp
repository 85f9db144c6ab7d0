#include "Unit3/CheckRunDialogs.h"

#include "Common/Gui/MessageBoxes.h"
#include "Common/Gui/Modal.h"
#include "Common/Gui/RecordText.h"
#include "Unit1/MainWindow.h"
#include "Unit3/CurrentReminderDialog.h"

namespace Unit3 {

bool CheckRunDialogs::AskYesNo(const std::string& text)
{
    return Gui::AskYesNo(Gui::FromRecord(text));
}

void CheckRunDialogs::ShowInformation(const std::string& text)
{
    Gui::MessageInformation(Gui::FromRecord(text));
}

void CheckRunDialogs::ShowCurrentReminder()
{
    // In the command-line check nothing has created the dialog yet.
    CreateForm3();
    Gui::ShowModal(*Form3);
}

void CheckRunDialogs::ShowReminderList()
{
    // The command-line check runs before the main window is shown; there is no list to rebuild.
    if (Unit1::frmGrid && Unit1::frmGrid->isVisible())
        Unit1::frmGrid->ShowReminderList();
}

} // namespace Unit3
