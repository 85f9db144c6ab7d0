// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One Quorvel per data file: a lock file beside the data file for the whole run, and a local
// socket in the user's own runtime folder through which a second start asks the running
// program to come to the front.

#include "Common/LockFile.h"
#include "Common/ReminderTable.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace Gui {

class InstanceLock : public QObject {
    Q_OBJECT

public:
    enum class Access {
        Granted,          // this program may work on the file
        HeldByAnother,    // another Quorvel on this computer holds it
        Refused,          // the user left another computer's lock in place
    };

    // dataFile: the data file's name as the program opens it (relative to the current directory).
    explicit InstanceLock(const QString& dataFile);
    ~InstanceLock() override;

    // Granted when this program now holds the lock, or no lock can be made there at all (a
    // directory it may not write into). A lock naming another computer is put to the user in
    // a Yes/No box, naming the lock file, the computer and the lock's age; Yes takes it over.
    Access acquire();
    // Gives the lock and the socket up now, for an end of the program that skips destructors.
    void release();

    // Asks the Quorvel that holds the lock to bring its window to the front; false when it
    // did not answer.
    bool bringHolderToFront();
    // What a start asks of the Quorvel that already holds the file: to come to the front, or
    // also to run its Check Reminders when nothing there waits for the user.
    enum class HolderRequest { BringToFront, Check };
    // acquire(), and when another Quorvel holds the file, the request handed to it (or the
    // user told it is running when it did not answer); true only when this one may go on.
    bool acquireOrHandOver(HolderRequest request);

    // The window brought to the front when no modal dialog is open.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    // The lock file for a data file, beside it; the socket, from the data file's canonical
    // path, in a folder only this user may enter (empty when there is none).
    static QString lockFileFor(const QString& dataFile);
    static QString socketFileFor(const QString& dataFile);

signals:
    // Another Quorvel asked for a check, and no modal window is open.
    void checkRequested();

private:
    bool askHolder(const QByteArray& request);
    void listen();
    void answerRequests();
    void bringToFront();

    QString socketFile_;
    Common::LockFile lock_;
    int listener_ = -1;   // the socket a second start connects to, while this holds the lock
    QPointer<QWidget> mainWindow_;
};

// The command-line check and the fatal checks end the program without destructors: while this
// lives, the lock is given up on the way.
class LockReleasedAtEnd final : public Common::DataFileHostLayer {
public:
    explicit LockReleasedAtEnd(InstanceLock& lock) : lock_(lock) {}
    void EndProgram() override
    {
        lock_.release();
        DataFileHostLayer::EndProgram();
    }

private:
    InstanceLock& lock_;
};

// Tests learn which window a second start brought to the front.
void SetBroughtToFrontObserverForTesting(std::function<void(QWidget&)> observer);

} // namespace Gui
