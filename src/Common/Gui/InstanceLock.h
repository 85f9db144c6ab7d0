// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One Quorvel per data file: a lock file beside the data file for the whole run, and a local
// socket through which a second start asks the running program to come to the front.

#include "Common/ReminderTable.h"

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace Gui {

class InstanceLock : public QObject {
    Q_OBJECT

public:
    // dataFile: the data file's name as the program opens it (relative to the current directory).
    explicit InstanceLock(const QString& dataFile);
    ~InstanceLock() override;

    // True when this program may work on the file: it now holds the lock, or no lock can be
    // made there at all (a directory it may not write into). False while another Quorvel
    // holds it.
    bool acquire();
    // Gives the lock up now, for an end of the program that skips destructors.
    void release();

    // Asks the Quorvel that holds the lock to bring its window to the front; false when it
    // did not answer.
    bool bringHolderToFront();
    // The same, and to run its Check Reminders when nothing there waits for the user.
    bool askHolderToCheck();

    // The window brought to the front when no modal dialog is open.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    // The lock file and the socket name for a data file, from its canonical path.
    static QString lockFileFor(const QString& dataFile);
    static QString serverNameFor(const QString& dataFile);

signals:
    // Another Quorvel asked for a check, and no modal window is open.
    void checkRequested();

private:
    bool askHolder(const QByteArray& request);
    void answerRequests();
    void bringToFront();

    QString serverName_;
    QLockFile lock_;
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
