// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A notice on the desktop through its notification server (the freedesktop notification
// interface on the session bus), with the buttons "Check now" and "Later".

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

namespace Gui {

class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotifier(QObject* parent = nullptr);
    // Takes away a notice still shown: its buttons would answer nobody once we are gone.
    ~DesktopNotifier() override;

    // Asks the server what it can do, before each notice (the server may have changed). False
    // when there is no session bus, or nothing owns (or can be started for) the notification
    // service.
    bool connectToServer();
    // The server shows buttons; without them a click on the notice does nothing for us.
    bool serverHasButtons() const { return hasButtons_; }

    // Shows the notice in place of one shown before, a click on it doing what "Check now"
    // does. False when the server refused it.
    bool show(const QString& summary, const QStringList& lines);
    // Takes the notice away, if the server still shows it.
    void close();
    // The same, waiting a moment for the server to take it: the program is about to end, which
    // a queued message might not outlive.
    void closeBeforeEnd();

signals:
    void checkNowChosen();
    // "Later", dismissed, expired or closed in any other way.
    void ended();
    // The server went away (it ended or was restarted) while the notice was shown, taking the
    // notice with it: nobody can answer it any more.
    void serverLost();

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    bool hasButtons_ = false;
    bool showsMarkup_ = false;
    bool listening_ = false;   // to the server's signals, from the first connection on
    uint id_ = 0;   // the server's number for the notice shown; 0 before and after
};

} // namespace Gui
