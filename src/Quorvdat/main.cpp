#include "Common/Gui/Application.h"
#include "Common/Gui/TestHook.h"
#include "About/AboutBox.h"
#include "Quorvdat/CommandLine.h"
#include "Unit1/MainWindow.h"
#include "Unit2/DeleteForm.h"
#include "Unit3/CurrentReminderDialog.h"
#include "Unit4/EditForm.h"
#include "Unit5/AddForm.h"

#include <QApplication>

#include <iostream>

namespace {

// The secondary forms, created hidden once the main window exists; each only while its
// created-flag is clear.
void CreateSecondaryForms()
{
    Unit3::CreateForm3();
    Unit4::CreateFormEdit();
    About::CreateAboutBox();
    Unit5::CreateFormAdd();
    Unit2::CreateForm2();
}

} // namespace

int main(int argc, char* argv[])
{
    // --help and --version need no window, and so no display.
    if (const auto code = Quorvdat::AnswerInfoOption(argc, argv, std::cout))
        return *code;
    QApplication app(argc, argv);
    Gui::SetUpApplication();
    Gui::InstallTestHookFromEnvironment();

    // QApplication has taken its own options (-platform, -style ...) out of the arguments.
    auto* mainWindow = new Unit1::TfrmGrid(QApplication::arguments());
    CreateSecondaryForms();

    // Closing the main window ends the program, also while the About box is open.
    mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(mainWindow, &QObject::destroyed, &app, &QCoreApplication::quit);
    mainWindow->showMaximized();
    app.exec();
    return 0;
}
