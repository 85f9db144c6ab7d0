// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace Gui {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString CheckNowAction = QStringLiteral("check");
const QString LaterAction = QStringLiteral("later");
// A server that is started on demand may take a moment; one that hangs must not hold us long.
constexpr int CallTimeoutMs = 10000;

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent)
    : QObject(parent)
    , bus_(QDBusConnection::sessionBus())
    , watcher_(Service, bus_, QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (id_ == 0)
            return;
        id_ = 0;
        emit serverLost();
    });
}

bool DesktopNotifier::connectToServer()
{
    if (!bus_.isConnected())
        return false;
    const QDBusReply<QStringList> capabilities = bus_.call(call(QStringLiteral("GetCapabilities")), QDBus::Block,
                                                           CallTimeoutMs);
    if (!capabilities.isValid())
        return false;
    hasButtons_ = capabilities.value().contains(QStringLiteral("actions"));
    showsMarkup_ = capabilities.value().contains(QStringLiteral("body-markup"));
    // The answers to a notice come as signals from the server, taken only from its owner.
    if (!listening_) {
        bus_.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                     SLOT(actionInvoked(uint, QString)));
        bus_.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                     SLOT(notificationClosed(uint, uint)));
        listening_ = true;
    }
    return true;
}

bool DesktopNotifier::show(const QString& summary, const QStringList& lines)
{
    // A notice still shown gives way to the new one.
    close();
    QStringList body = lines;
    // A reminder's "&" or "<" is text, not markup.
    if (showsMarkup_)
        for (QString& line : body)
            line = line.toHtmlEscaped();
    const QString checkNow = QStringLiteral("Check now");
    const QStringList actions = {QStringLiteral("default"), checkNow, CheckNowAction, checkNow, LaterAction,
                                 QStringLiteral("Later")};
    const QVariantMap hints = {
        // Lets the server show the program's name and icon from its menu entry.
        {QStringLiteral("desktop-entry"), QStringLiteral("io.github.quorvel.Quorvel")},
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))},
    };
    QDBusMessage notify = call(QStringLiteral("Notify"));
    notify << QStringLiteral("Quorvel") << uint(0) << QStringLiteral("quorvel") << summary
           << body.join(QLatin1Char('\n')) << actions << hints << int(-1);
    const QDBusReply<uint> id = bus_.call(notify, QDBus::Block, CallTimeoutMs);
    if (!id.isValid() || id.value() == 0)
        return false;
    id_ = id.value();
    return true;
}

DesktopNotifier::~DesktopNotifier()
{
    closeBeforeEnd();
}

void DesktopNotifier::closeBeforeEnd()
{
    if (id_ == 0)
        return;
    // A server that hangs holds the end only a moment.
    QDBusMessage closing = call(QStringLiteral("CloseNotification"));
    closing << id_;
    bus_.call(closing, QDBus::Block, 1000);
    id_ = 0;
}

void DesktopNotifier::close()
{
    if (id_ == 0)
        return;
    QDBusMessage closing = call(QStringLiteral("CloseNotification"));
    closing << id_;
    bus_.send(closing);
    id_ = 0;
}

void DesktopNotifier::actionInvoked(uint id, const QString& action)
{
    if (id == 0 || id != id_)
        return;   // another program's notice
    const bool checkNow = action == QLatin1String("default") || action == CheckNowAction;
    if (!checkNow && action != LaterAction)
        return;
    // A server may keep showing a notice whose button was pressed.
    close();
    if (checkNow)
        emit checkNowChosen();
    else
        emit ended();
}

void DesktopNotifier::notificationClosed(uint id, uint)
{
    if (id == 0 || id != id_)
        return;
    id_ = 0;
    emit ended();
}

} // namespace Gui
