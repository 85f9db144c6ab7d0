// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/Application.h"
#include "Common/Gui/InstanceLock.h"
#include "Common/Gui/RecordText.h"
#include "Common/LockFile.h"
#include "Common/ReminderTable.h"
#include "Quorvdat/CommandLine.h"
#include "Quorvdat/DisplayGuard.h"
#include "Quorvdat/GuiEntry.h"
#include "Quorvdat/NotifyMode.h"
#include "Quorvdat/Options.h"
#include "Quorvdat/TerminationSignals.h"
#include "Unit1/MainWindow.h"
#include "Unit1/SecondaryForms.h"
#ifdef QUORVEL_TEST_HOOK
#include "Common/Gui/TestHook.h"
#include "Common/TestToday.h"
#endif

#include <QApplication>
#include <QFile>
#include <QPointer>

#include <ext/stdio_sync_filebuf.h>
#include <functional>
#include <optional>
#include <ostream>

int quorvel_gui_main(int argc, char* argv[])
{
    // The program file has answered --help, --version and unknown options. The iCalendar
    // commands and the sync need no window, and so no display. Their streams are made only
    // for them: <iostream>'s would be set up at every start.
    if (Quorvdat::NamesConsoleCommand(argc, argv)) {
        __gnu_cxx::stdio_sync_filebuf<char> outBuffer(stdout), errBuffer(stderr);
        std::ostream out(&outBuffer), err(&errBuffer);
        // These commands hold the data file's lock while they work, as the program does.
        std::optional<Common::LockFile> calendarLock;
        const QString lockFile = Gui::InstanceLock::lockFileFor(Gui::FromRecord(Common::DefaultDataFileName));
        const auto lockDataFile = [&calendarLock, &lockFile, &err] {
            using State = Common::LockFile::State;
            calendarLock.emplace(QFile::encodeName(lockFile).toStdString());
            switch (calendarLock->tryLock()) {
            case State::Taken:
            case State::Unusable:   // the save's change check still guards the file
                return true;
            case State::HeldHere:
                err << "quorvel: Quorvel is already running with " << Common::DataFileName
                    << "; close it and try again\n";
                break;
            case State::HeldElsewhere:
                // Only a question may take it over, and a command has nobody to ask.
                err << "quorvel: " << Common::HeldElsewhereText(*calendarLock)
                    << "; nothing was done. If Quorvel no longer runs there, start Quorvel's window to take "
                       "the lock over\n";
                break;
            }
            return false;
        };
        if (const auto code = Quorvdat::RunCalendarCommand(argc, argv, out, err, QFile::encodeName(lockFile).toStdString(),
                                                           lockDataFile))
            return *code;
        if (const auto code = Quorvdat::RunSyncCommand(argc, argv, err, lockDataFile))
            return *code;
    }
    // The program file passes --notify on only with something to show. This part keeps a table
    // of its own, so it reads the file again, through the same function.
    std::optional<Quorvdat::DueToday> notifying;
    if (Quorvdat::NotifyRequested(argc, argv)) {
#ifdef QUORVEL_TEST_HOOK
        Common::FixTodayFromEnvironment();
#endif
        notifying = Quorvdat::ReadDueToday();
        if (notifying->quiet())
            return 0;
    }
    // Without a display, --notify tells what is due on its output instead.
    Quorvdat::DisplayGuard noDisplay(notifying ? std::function<int()>([&notifying] { return Quorvdat::PrintDue(*notifying); })
                                               : std::function<int()>());
    QApplication app(argc, argv);
    noDisplay.end();
    Gui::SetUpApplication();
#ifdef QUORVEL_TEST_HOOK
    Gui::InstallTestHookFromEnvironment();
#endif
    // The secondary forms are made when first needed, so that start-up builds only what the
    // main window shows; they go before the application object does.
    const Unit1::SecondaryForms secondaryForms;

    // Logging out ends the program as Exit does. With a form open, in the check at login or
    // the notice, it ends at once: every change has been saved when it was made.
    QPointer<Unit1::TfrmGrid> mainWindow;
    Quorvdat::EndOnTerminationSignals([&mainWindow] {
        if (mainWindow && !QApplication::activeModalWidget())
            mainWindow->close();
        else
            Common::ProgramData.endProgram();
    });
    if (notifying)
        return Quorvdat::NotifyDue(*notifying);

    // One Quorvel per data file: a second start, and a check at login while Quorvel is open,
    // bring the first one to the front instead.
    Gui::InstanceLock lock(Gui::FromRecord(Common::DefaultDataFileName));
    if (!lock.acquireOrHandOver(Gui::InstanceLock::HolderRequest::BringToFront))
        return 0;
    const Gui::LockReleasedAtEnd releaseAtEnd(lock);

    // QApplication has taken its own options (-platform, -style ...) out of the arguments.
    mainWindow = new Unit1::TfrmGrid(QApplication::arguments());
    lock.setMainWindow(mainWindow);
    // A notice's "Check now" in another Quorvel runs the check here.
    QObject::connect(&lock, &Gui::InstanceLock::checkRequested, mainWindow.data(), &Unit1::TfrmGrid::btnCheckRemsClick);

    // Closing the main window ends the program, also while the About box is open.
    mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(mainWindow.data(), &QObject::destroyed, &app, &QCoreApplication::quit);
    mainWindow->showMaximized();
    app.exec();
    return 0;
}
