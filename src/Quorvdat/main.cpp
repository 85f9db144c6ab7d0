#include "Common/Gui/Application.h"
#include "Unit1/MainWindow.h"

#include <QApplication>

namespace {

// The secondary forms, created hidden once the main window exists, in this order:
// Unit3::CreateForm3(), Unit4::CreateFormEdit(), About::CreateAboutBox(),
// Unit5::CreateFormAdd(), Unit2::CreateForm2().
void CreateSecondaryForms()
{
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Gui::SetUpApplication();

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
