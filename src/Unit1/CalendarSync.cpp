// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1/CalendarSync.h"

#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/MessageBoxes.h"
#include "Common/ReminderTable.h"
#include "Common/SyncProgram.h"
#include "Common/SyncSettings.h"
#include "Common/TerminationSignals.h"
#include "Unit1/CalendarMenu.h"
#include "Unit1/MainWindow.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>

#include <unistd.h>

namespace Unit1 {
namespace {

// Runs the calendar sync as a separate program and turns its exit code and printed text into
// dialogs. A menu command takes the account from a dialog or leaves it to the saved settings, then
// syncAndReport has runSync start the program and wait, reloads the list and judges the result.
// That leads to a password question and another try, a warning, a second run that settles
// conflicts, or the final report. The two programs share only arguments, standard streams and the
// wording of the output, so the texts matched here must change together with those the sync
// prints.
std::function<std::optional<CalendarAccount>(const CalendarAccount&)>& accountDialog()
{
    static std::function<std::optional<CalendarAccount>(const CalendarAccount&)> d;
    return d;
}

// Gives nothing both for Cancel and for a blank address, so a caller can treat either as "do not
// sync". forPassword only moves the focus; the fields are the same.
std::optional<CalendarAccount> askAccount(TfrmGrid& window, const CalendarAccount& proposed, bool forPassword)
{
    if (accountDialog())
        return accountDialog()(proposed);
    QDialog dialog(&window);
    dialog.setObjectName(QStringLiteral("dlgCalendarAccount"));
    dialog.setWindowTitle(QStringLiteral("Sync with calendar"));
    auto* form = new QFormLayout(&dialog);
    auto* url = new QLineEdit(proposed.url, &dialog);
    url->setObjectName(QStringLiteral("txtCalendarUrl"));
    url->setPlaceholderText(QStringLiteral("https://calendar.example.org/"));
    url->setMinimumWidth(url->fontMetrics().averageCharWidth() * 50);
    auto* user = new QLineEdit(proposed.user, &dialog);
    user->setObjectName(QStringLiteral("txtCalendarUser"));
    auto* password = new QLineEdit(&dialog);
    password->setObjectName(QStringLiteral("txtCalendarPassword"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Calendar &address:"), url);
    form->addRow(QStringLiteral("&User name:"), user);
    form->addRow(QStringLiteral("&Password:"), password);
    auto* note = new QLabel(QStringLiteral("The password is kept in the desktop keyring, never in a file. Leave it "
                                           "empty when the server asks for none."),
                            &dialog);
    note->setWordWrap(true);
    form->addRow(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Sync"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    (forPassword ? password : url)->setFocus();
    if (dialog.exec() != QDialog::Accepted || url->text().trimmed().isEmpty())
        return std::nullopt;
    // Address and user name lose stray blanks from pasting, but the password is passed on exactly
    // as typed, since blanks can be part of it.
    return CalendarAccount{url->text().trimmed(), user->text().trimmed(), password->text()};
}

// The defaults describe a failed run: status 1 and no output.
struct Outcome {
    int code = 1;
    QStringList lines;   // standard output
    QString failure;     // standard error, one line
};

// Runs the sync program while a busy box keeps the window from taking other commands.
Outcome runSync(TfrmGrid& window, QStringList arguments, const QString& password)
{
    const QString program = QString::fromStdString(Common::SyncProgramPath());
    if (program.isEmpty())
        return {1, {}, QStringLiteral("The sync program quorvel-sync is not installed beside Quorvel.")};
    // The address, when there is one, must directly follow --sync, because the program takes the
    // next word as the address unless it begins with two dashes. Options are therefore appended
    // after it: "--sync ADDRESS --password-stdin", or "--sync --keep-server UID" with no address.
    arguments.prepend(QStringLiteral("--sync"));
    if (!password.isEmpty())
        arguments << QStringLiteral("--password-stdin");
    // The sync replaces the file from another process: what it held is kept to take it back.
    window.KeepUndoRecords();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Without the terminal Quorvel may have been started from: the password is asked for here.
    process.setChildProcessModifier([] { ::setsid(); });
    // The empty button text leaves out Cancel, and the range 0 to 0 shows a busy bar without a
    // percentage.
    QProgressDialog busy(QStringLiteral("Syncing with the calendar…"), QString(), 0, 0, &window);
    busy.setWindowModality(Qt::WindowModal);
    busy.setMinimumDuration(300);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start();
    if (process.waitForStarted()) {
        // The password goes to the program's standard input only, and from there to the keyring.
        if (!password.isEmpty())
            process.write(password.toUtf8() + '\n');
        // What was written is still delivered before the channel closes. After that the program
        // reads end of input instead of waiting for a line nobody will send.
        process.closeWriteChannel();
        // Logging out meanwhile stops the sync too, between its steps.
        Common::PassTerminationSignalsTo(pid_t(process.processId()));
        // The program may have ended during waitForStarted. Its finished signal would then have
        // come before the loop ran, and exec would wait for a quit that never comes again.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        // The process id can be given to another process once this one has ended, so it must not
        // stay registered.
        Common::PassTerminationSignalsTo(0);
    }
    if (process.error() == QProcess::FailedToStart)
        return {1, {}, QStringLiteral("The sync program cannot be started: ") + process.errorString()};
    Outcome outcome;
    // exitCode means something only after a normal exit; a crash counts as 1.
    outcome.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
    outcome.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString failure = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // The prefix is 9 characters long, blank included: "quorvel: no route" becomes "no route". It
    // is removed at the start only.
    if (failure.startsWith(QLatin1String("quorvel: ")))
        failure.remove(0, 9);
    outcome.failure = failure;
    return outcome;
}

// Puts the user name into the address, where the sync program looks for it before stripping it off
// again. With an empty user field, a name already written in the address stays.
QString withUser(const CalendarAccount& account)
{
    QUrl url = QUrl::fromUserInput(account.url);
    if (!account.user.isEmpty())
        url.setUserName(account.user);
    return url.toString();
}

// The conflicts the sync named, by their UIDs, with the line that names each.
QList<std::pair<QString, QString>> conflictsOf(const QStringList& lines)
{
    QList<std::pair<QString, QString>> conflicts;
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1String("Conflict: ")))
            continue;
        // The last " (" is searched for because the reminder's own text may hold parentheses,
        // while the words after the UID hold none: "Conflict: Call (work) (u1) was changed…" gives
        // u1. With " (" at 10 and ")" at 15, the UID is the 3 characters from 12.
        const qsizetype open = line.lastIndexOf(QLatin1String(" ("));
        const qsizetype close = line.indexOf(QLatin1Char(')'), open);
        if (open > 0 && close > open)
            conflicts.append({line.mid(open + 2, close - open - 2), line});
    }
    return conflicts;
}

// account: the one the dialog gave, or none (no address) for the one the settings keep.
void syncAndReport(TfrmGrid& window, const CalendarAccount& account)
{
    Outcome outcome =
        runSync(window, account.url.isEmpty() ? QStringList() : QStringList{withUser(account)}, account.password);
    // Reloads before judging the outcome, since a run that leaves conflicts also exits with 1
    // although it has saved its other changes.
    window.Refresh({.table = TableState::Stale, .undo = "Sync"});
    // The sync got to its end when it says so by its status, or when it left conflicts to settle.
    const bool ended = !outcome.lines.isEmpty() && (outcome.code == 0 || !conflictsOf(outcome.lines).isEmpty());
    if (!ended) {
        // Status 1 covers every failure, so only the message tells a missing password from the
        // rest. If a password was given and still refused, the warning below is shown instead of
        // another question.
        const bool wantsPassword = outcome.failure.contains(QLatin1String("(401)"))
            || outcome.failure.contains(QLatin1String("wants a user name and password"));
        if (wantsPassword && account.password.isEmpty()) {
            // Asked with the account just tried filled in: a first sync has kept none yet.
            CalendarAccount proposed{account.url, account.user, {}};
            // Sync now passes an empty account, so the fields are filled from the settings
            // instead.
            if (const auto settings = Common::LoadSyncSettings(Common::DataFileName); proposed.url.isEmpty() && settings)
                proposed = {QString::fromStdString(settings->url), QString::fromStdString(settings->user), {}};
            if (const auto again = askAccount(window, proposed, true))
                syncAndReport(window, *again);
            return;
        }
        Gui::ShowWarning(outcome.failure.isEmpty() ? QStringLiteral("The sync ended before it was done.")
                                                   : outcome.failure);
        return;
    }

    QStringList keep;
    for (const auto& [uid, line] : conflictsOf(outcome.lines)) {
        const int choice = Gui::AskChoice(line + QStringLiteral("\n\nWhich do you keep?"),
                                          {QStringLiteral("Keep &Quorvel's"), QStringLiteral("Keep the &server's"),
                                           QStringLiteral("Keep &both")});
        // A question closed without a choice adds no option, so that conflict stays open and the
        // other answers still count.
        if (choice < 0)
            continue;
        keep << (choice == 0   ? QStringLiteral("--keep-quorvel")
                 : choice == 1 ? QStringLiteral("--keep-server")
                               : QStringLiteral("--keep-both"))
             << uid;
    }
    if (!keep.isEmpty()) {
        // What the sync itself did stays in the report: the settling run counts only its own.
        QStringList done;
        for (const QString& line : outcome.lines)
            if (!line.startsWith(QLatin1String("Conflict: ")))
                done << line;
        // No address is needed, as the first run saved the collection and user before it printed
        // its conflicts. The program looks for the password in the keyring.
        outcome = runSync(window, keep, {});
        window.Refresh({.table = TableState::Stale, .undo = "Sync"});
        if (outcome.lines.isEmpty()) {
            Gui::ShowWarning(outcome.failure);
            return;
        }
        // The earlier lines go first so that the second run's summary stays last, the line
        // ReportText shows even when it shortens the list.
        outcome.lines = done + outcome.lines;
    }
    Gui::ShowInformation(ReportText(outcome.lines));
}

} // namespace

void AddSyncCommands(QMenu& menu, TfrmGrid& window)
{
    menu.addSeparator();
    QAction* setUp = menu.addAction(QStringLiteral("S&ync with calendar…"));
    setUp->setObjectName(QStringLiteral("mnuSyncWithCalendar"));
    QAction* now = menu.addAction(QStringLiteral("Sync &now"));
    now->setObjectName(QStringLiteral("mnuSyncNow"));
    // The window is the connection's context, so the captured reference is not used after the
    // window is gone.
    QObject::connect(setUp, &QAction::triggered, &window, [&window] { SyncWithCalendar(window); });
    QObject::connect(now, &QAction::triggered, &window, [&window] { SyncNow(window); });
}

void SyncWithCalendar(TfrmGrid& window)
{
    Gui::Guarded([&] {
        const auto settings = Common::LoadSyncSettings(Common::DataFileName);
        const CalendarAccount proposed{settings ? QString::fromStdString(settings->url) : QString(),
                                       settings ? QString::fromStdString(settings->user) : QString(), {}};
        if (const auto account = askAccount(window, proposed, false))
            syncAndReport(window, *account);
    });
}

// Without saved settings this becomes the set-up command, dialog included. Otherwise the empty
// account makes the sync program read address and user from the settings itself.
void SyncNow(TfrmGrid& window)
{
    Gui::Guarded([&] {
        if (!Common::LoadSyncSettings(Common::DataFileName)) {
            SyncWithCalendar(window);
            return;
        }
        syncAndReport(window, {});
    });
}

// An empty function brings the real dialog back, because askAccount uses the replacement only when
// one is set.
void SetCalendarAccountDialogForTesting(std::function<std::optional<CalendarAccount>(const CalendarAccount&)> d)
{
    accountDialog() = std::move(d);
}

} // namespace Unit1
