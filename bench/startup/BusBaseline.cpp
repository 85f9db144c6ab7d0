// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of quorvel --notify: a bare Qt program that connects to the session bus and ends.

#include <QCoreApplication>
#include <QDBusConnection>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return QDBusConnection::sessionBus().isConnected() ? 0 : 1;
}
