#include "Common/Gui/Application.h"
#include "Common/Gui/TestHook.h"
#include "Quorvdat/CommandLine.h"
#include "Unit1/MainWindow.h"
#include "Unit1/SecondaryForms.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    // --help and --version need no window, and so no display.
    if (const auto code = Quorvdat::AnswerInfoOption(argc, argv, std::cout))
        return *code;
    QApplication app(argc, argv);
    Gui::SetUpApplication();
    Gui::InstallTestHookFromEnvironment();
    // The secondary forms are made when first needed, so that start-up builds only what the
    // main window shows; they go before the application object does.
    const Unit1::SecondaryForms secondaryForms;

    // QApplication has taken its own options (-platform, -style ...) out of the arguments.
    auto* mainWindow = new Unit1::TfrmGrid(QApplication::arguments());

    // Closing the main window ends the program, also while the About box is open.
    mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(mainWindow, &QObject::destroyed, &app, &QCoreApplication::quit);
    mainWindow->showMaximized();
    app.exec();
    return 0;
}
