// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/InstanceLock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Gui {
namespace {

const QByteArray RaiseRequest = QByteArrayLiteral("raise\n");
const QByteArray CheckRequest = QByteArrayLiteral("check\n");
const QByteArray Raised = QByteArrayLiteral("raised\n");
constexpr int AnswerMs = 5000;
// A request longer than this is no request of ours.
constexpr qsizetype LongestLine = 64;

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

// The socket file, in the temporary directory. Plain POSIX sockets: the toolkit's network
// module would be loaded at every start for this one socket.
QByteArray socketPath(const QString& serverName)
{
    return QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + serverName);
}

bool fillAddress(sockaddr_un& address, const QByteArray& path)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

bool waitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, ms);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The first line of text, with its line break; empty while the line is incomplete.
QByteArray firstLine(const QByteArray& text)
{
    const qsizetype end = text.indexOf('\n');
    return end < 0 ? QByteArray() : text.left(end + 1);
}

// Sends the request over a connected socket and waits for the answer.
bool ask(int fd, const QByteArray& request)
{
    if (::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL) != ssize_t(request.size()))
        return false;
    QByteArray answer;
    while (firstLine(answer).isEmpty() && answer.size() <= LongestLine) {
        if (!waitReadable(fd, AnswerMs))
            return false;
        char chunk[LongestLine];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        answer.append(chunk, n);
    }
    return firstLine(answer) == Raised;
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
    const QByteArray path = socketPath(serverName_);
    sockaddr_un address;
    if (!fillAddress(address, path))
        return true;   // no socket, so a second start shows its message instead
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0)
        return true;
    // A socket left by a holder that crashed; the lock says nobody else listens on it now.
    ::unlink(path.constData());
    // Only this user may connect; the rights are set before anyone can.
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::chmod(path.constData(), S_IRWXU) != 0 || ::listen(listener_, 4) != 0) {
        ::close(listener_);
        listener_ = -1;
        return true;
    }
    auto* incoming = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(incoming, &QSocketNotifier::activated, this, &InstanceLock::answerRequests);
    return true;
}

void InstanceLock::answerRequests()
{
    for (;;) {
        const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0)
            return;   // none waiting
        auto* readable = new QSocketNotifier(peer, QSocketNotifier::Read, this);
        auto received = std::make_shared<QByteArray>();
        connect(readable, &QSocketNotifier::activated, this, [this, readable, peer, received] {
            char chunk[LongestLine];
            const ssize_t n = ::read(peer, chunk, sizeof chunk);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (n > 0)
                received->append(chunk, n);
            const QByteArray line = firstLine(*received);
            if (!line.isEmpty()) {
                if (line == RaiseRequest || line == CheckRequest)
                    bringToFront();
                // What the user must answer first stays in front. The check, which waits for
                // the user, starts once the answer has gone out.
                if (line == CheckRequest && !QApplication::activeModalWidget())
                    QMetaObject::invokeMethod(this, &InstanceLock::checkRequested, Qt::QueuedConnection);
                ::send(peer, Raised.constData(), std::size_t(Raised.size()), MSG_NOSIGNAL);
            }
            if (!line.isEmpty() || n <= 0 || received->size() > LongestLine) {
                readable->setEnabled(false);
                readable->deleteLater();
                ::close(peer);
            }
        });
    }
}

void InstanceLock::release()
{
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
        ::unlink(socketPath(serverName_).constData());
    }
    lock_.unlock();
}

bool InstanceLock::bringHolderToFront()
{
    return askHolder(RaiseRequest);
}

bool InstanceLock::askHolderToCheck()
{
    return askHolder(CheckRequest);
}

bool InstanceLock::askHolder(const QByteArray& request)
{
    sockaddr_un address;
    if (!fillAddress(address, socketPath(serverName_)))
        return false;
    // The holder may have taken the lock an instant ago and not be listening yet.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const bool raised = ask(fd, request);
            ::close(fd);
            return raised;
        }
        ::close(fd);
        QThread::msleep(100);
    }
    return false;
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
