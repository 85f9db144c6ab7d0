// SPDX-License-Identifier: GPL-3.0-or-later
#include "Quorvdat/NotifyMode.h"

#include "Common/Gui/DesktopNotifier.h"
#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/InstanceLock.h"
#include "Common/Gui/MessageBoxes.h"
#include "Common/Gui/RecordText.h"
#include "Common/ReminderTable.h"
#include "Unit1/DueNotification.h"
#include "Unit3/CheckRunDialogs.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>   // for the window pointer InstanceLock.h keeps

#include <cstdio>

namespace Quorvdat {

namespace {

// The check as `quorvel C` makes it, holding the data file's lock.
void checkAsCommandLine()
{
    Gui::InstanceLock lock(Gui::FromRecord(Common::DataFileName));
    if (!lock.acquireOrHandOver(Gui::InstanceLock::HolderRequest::Check))
        return;
    const Gui::LockReleasedAtEnd releaseAtEnd(lock);
    Gui::Guarded([] { Unit3::CommandLineCheck(); });
}

// Logging out ends the program through the data file's end, skipping every destructor: the
// notice goes first, as its buttons would answer nobody.
class NoticeClosedAtEnd final : public Common::DataFileHostLayer {
public:
    explicit NoticeClosedAtEnd(Gui::DesktopNotifier& notifier) : notifier_(notifier) {}
    void EndProgram() override
    {
        notifier_.closeBeforeEnd();
        DataFileHostLayer::EndProgram();
    }

private:
    Gui::DesktopNotifier& notifier_;
};

int msecsToMidnight()
{
    const QDateTime now = QDateTime::currentDateTime();
    return int(now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0))));
}

} // namespace

int PrintDue(const DueToday& today)
{
    const auto print = [](std::FILE* to, const std::string& text) {
        std::fprintf(to, "%s\n", Gui::FromRecord(text).toUtf8().constData());
    };
    if (today.message || today.error) {
        print(stderr, "quorvel: " + (today.message ? *today.message : *today.error));
        return 1;
    }
    const Common::DueNotice notice = Common::MakeDueNotice(today.due, true, today.due.size());
    print(stdout, notice.summary);
    for (const std::string& line : notice.lines)
        print(stdout, line);
    return 0;
}

int NotifyDue(const DueToday& today)
{
    if (today.message) {
        Gui::ShowMessage(Gui::FromRecord(*today.message));
        return 0;
    }
    if (today.error) {
        Gui::ShowError(Gui::FromRecord(*today.error));
        return 0;
    }
    Gui::DesktopNotifier notifier;
    switch (Unit1::SendDueNotice(notifier, today.due)) {
    case Unit1::NoticeOutcome::NotifiedAlready:
        return 0;
    case Unit1::NoticeOutcome::NoServer:
        // Nothing due may go unseen: the check comes at once instead.
        Unit1::RememberNotified(today.due);
        checkAsCommandLine();
        return 0;
    case Unit1::NoticeOutcome::Sent:
        break;
    }
    // Without buttons nothing comes back from the notice.
    if (!notifier.serverHasButtons())
        return 0;
    const NoticeClosedAtEnd closedAtEnd(notifier);
    bool checkNow = false;
    QEventLoop wait;
    QObject::connect(&notifier, &Gui::DesktopNotifier::checkNowChosen, &wait, [&checkNow, &wait] {
        checkNow = true;
        wait.quit();
    });
    QObject::connect(&notifier, &Gui::DesktopNotifier::ended, &wait, &QEventLoop::quit);
    // A notice its server took away when it ended was never answered: the check comes instead,
    // as it does without a server.
    QObject::connect(&notifier, &Gui::DesktopNotifier::serverLost, &wait, [&checkNow, &wait] {
        checkNow = true;
        wait.quit();
    });
    // A notice nobody answers goes with the day; the next day's check sends its own.
    QTimer::singleShot(msecsToMidnight(), &wait, [&notifier, &wait] {
        notifier.close();
        wait.quit();
    });
    wait.exec();
    if (checkNow)
        checkAsCommandLine();
    return 0;
}

} // namespace Quorvdat
