// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/InstanceLock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

namespace Gui {
namespace {

const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");
const QByteArray Raised = QByteArrayLiteral("raised\n");
constexpr int AnswerMs = 5000;

std::function<void(QWidget&)>& observer()
{
    static std::function<void(QWidget&)> o;
    return o;
}

// Links followed, so that two names for one file share one lock; a missing file by the
// canonical path of its directory.
QString canonicalPath(const QString& dataFile)
{
    const QFileInfo info(dataFile);
    const QString existing = info.canonicalFilePath();
    if (!existing.isEmpty())
        return existing;
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (dir.isEmpty() ? info.absolutePath() : dir) + QLatin1Char('/') + info.fileName();
}

} // namespace

QString InstanceLock::lockFileFor(const QString& dataFile)
{
    const QFileInfo file(canonicalPath(dataFile));
    return file.absolutePath() + QLatin1String("/.") + file.fileName() + QLatin1String(".lock");
}

QString InstanceLock::serverNameFor(const QString& dataFile)
{
    // A path may be longer than a socket name can be, and hold any character: its hash cannot.
    const QByteArray hash = QCryptographicHash::hash(canonicalPath(dataFile).toUtf8(), QCryptographicHash::Sha256);
    return QLatin1String("quorvel-") + QString::fromLatin1(hash.toHex().left(32));
}

InstanceLock::InstanceLock(const QString& dataFile)
    : serverName_(serverNameFor(dataFile))
    , lock_(lockFileFor(dataFile))
{
    // Held for the whole run, however long: only a holder that no longer runs makes it stale.
    lock_.setStaleLockTime(0);
}

InstanceLock::~InstanceLock()
{
    release();
}

bool InstanceLock::acquire()
{
    if (!lock_.tryLock()) {
        if (lock_.error() == QLockFile::LockFailedError)
            return false;
        return true;   // nowhere to put a lock; the save's change check still guards the file
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a holder that crashed; the lock says nobody else listens on it now.
    QLocalServer::removeServer(serverName_);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine())
                    return;
                if (peer->readLine() == RaiseRequest)
                    bringToFront();
                peer->write(Raised);
            });
        }
    });
    server_->listen(serverName_);
    return true;
}

void InstanceLock::release()
{
    if (server_)
        server_->close();
    lock_.unlock();
}

bool InstanceLock::bringHolderToFront()
{
    // The holder may have taken the lock an instant ago and not be listening yet.
    QLocalSocket socket;
    for (int attempt = 0; attempt < 50; ++attempt) {
        socket.connectToServer(serverName_);
        if (socket.waitForConnected(100))
            break;
        QThread::msleep(100);
    }
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
    socket.write(RaiseRequest);
    if (!socket.waitForBytesWritten(AnswerMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(AnswerMs))
            return false;
    return socket.readLine() == Raised;
}

void InstanceLock::bringToFront()
{
    // A modal dialog (the check run's, a form) is what the user must answer first.
    if (mainWindow_ && mainWindow_->isMinimized())
        mainWindow_->setWindowState(mainWindow_->windowState() & ~Qt::WindowMinimized);
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = mainWindow_;
    if (!window)
        return;
    window->raise();
    window->activateWindow();
    if (observer())
        observer()(*window);
}

void SetBroughtToFrontObserverForTesting(std::function<void(QWidget&)> o)
{
    observer() = std::move(o);
}

} // namespace Gui
