// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/InstanceLock.h"

#include "Common/Gui/MessageBoxes.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <optional>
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
// Every read on the socket, either side, waits no longer than this for its line.
constexpr int ReadMs = 1000;
// How long a second start keeps trying a holder that is not listening or not answering yet
// (it takes its lock before it builds its window).
constexpr int ReachMs = 5000;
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

// A folder nobody but this user can enter or replace: a real directory, not a link, owned by
// the user and closed to everyone else.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The session's runtime folder; without one, a folder of our own in the temporary folder,
// used only while it is ours and private (another user may have made that name first).
QByteArray socketFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return runtime;
    const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/quorvel-" + QByteArray::number(::geteuid());
    ::mkdir(own.constData(), S_IRWXU);
    return isPrivateFolder(own) ? own : QByteArray();
}

bool fillAddress(sockaddr_un& address, const QByteArray& path)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// Whoever is at the other end runs as this user: another one could answer for the holder,
// or ask it things, were the socket ever reachable to them.
bool peerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer
        && peer.uid == ::geteuid();
}

// The first line of text, with its line break; empty while the line is incomplete.
QByteArray firstLine(const QByteArray& text)
{
    const qsizetype end = text.indexOf('\n');
    return end < 0 ? QByteArray() : text.left(end + 1);
}

// Sends the request over a connected socket and reads the answer line, all within ReadMs.
// Nothing when no whole line came in time.
std::optional<QByteArray> ask(int fd, const QByteArray& request)
{
    if (::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL) != ssize_t(request.size()))
        return QByteArray();
    const QDeadlineTimer deadline(ReadMs);
    QByteArray answer;
    while (firstLine(answer).isEmpty() && answer.size() <= LongestLine) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char chunk[LongestLine];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return QByteArray();
        answer.append(chunk, n);
    }
    return firstLine(answer);
}

// One connection to the holder's socket: a line within ReadMs, answered, then closed.
class Request : public QObject {
public:
    Request(int fd, InstanceLock* lock, std::function<void(const QByteArray&)> answer)
        : QObject(lock), fd_(fd), answer_(std::move(answer))
    {
        auto* readable = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(readable, &QSocketNotifier::activated, this, &Request::read);
        QTimer::singleShot(ReadMs, this, &QObject::deleteLater);
    }
    ~Request() override { ::close(fd_); }

private:
    void read()
    {
        char chunk[LongestLine];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n > 0)
            received_.append(chunk, n);
        const QByteArray line = firstLine(received_);
        if (!line.isEmpty()) {
            answer_(line);
            ::send(fd_, Raised.constData(), std::size_t(Raised.size()), MSG_NOSIGNAL);
        }
        if (!line.isEmpty() || n <= 0 || received_.size() > LongestLine) {
            // No more reads for a socket about to close.
            findChild<QSocketNotifier*>()->setEnabled(false);
            deleteLater();
        }
    }

    int fd_;
    std::function<void(const QByteArray&)> answer_;
    QByteArray received_;
};

} // namespace

QString InstanceLock::lockFileFor(const QString& dataFile)
{
    const QFileInfo file(canonicalPath(dataFile));
    return file.absolutePath() + QLatin1String("/.") + file.fileName() + QLatin1String(".lock");
}

QString InstanceLock::socketFileFor(const QString& dataFile)
{
    const QByteArray folder = socketFolder();
    if (folder.isEmpty())
        return {};
    // A path may be longer than a socket name can be, and hold any character: its hash cannot.
    const QByteArray hash = QCryptographicHash::hash(canonicalPath(dataFile).toUtf8(), QCryptographicHash::Sha256);
    return QFile::decodeName(folder) + QLatin1String("/quorvel-") + QString::fromLatin1(hash.toHex().left(32));
}

InstanceLock::InstanceLock(const QString& dataFile)
    : socketFile_(socketFileFor(dataFile))
    , lock_(QFile::encodeName(lockFileFor(dataFile)).toStdString())
{
}

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::Access InstanceLock::acquire()
{
    using State = Common::LockFile::State;
    State state = lock_.tryLock();
    if (state == State::HeldElsewhere) {
        QString held = QFile::decodeName(Common::HeldElsewhereText(lock_).c_str());
        held[0] = held[0].toUpper();
        const QString question =
            held + QStringLiteral(".\n\nIf Quorvel no longer runs there, you can take the lock over. While it still "
                                  "runs, changes made on one computer would be lost on the other.\n\nTake the lock over?");
        if (!AskYesNo(question))
            return Access::Refused;
        state = lock_.takeOver();
    }
    switch (state) {
    case State::Taken:
        listen();
        return Access::Granted;
    case State::Unusable:
        return Access::Granted;   // nowhere to put a lock; the save's change check still guards the file
    case State::HeldHere:
    case State::HeldElsewhere:
        break;
    }
    return Access::HeldByAnother;
}

void InstanceLock::listen()
{
    const QByteArray path = QFile::encodeName(socketFile_);
    sockaddr_un address;
    if (!fillAddress(address, path))
        return;   // no socket, so a second start shows its message instead
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0)
        return;
    // A socket left by a holder that crashed; the lock says nobody else listens on it now.
    ::unlink(path.constData());
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, 4) != 0) {
        ::close(listener_);
        listener_ = -1;
        return;
    }
    auto* incoming = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(incoming, &QSocketNotifier::activated, this, &InstanceLock::answerRequests);
}

void InstanceLock::answerRequests()
{
    for (;;) {
        const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0)
            return;   // none waiting
        if (!peerIsThisUser(peer)) {
            ::close(peer);
            continue;
        }
        new Request(peer, this, [this](const QByteArray& line) {
            if (line == RaiseRequest || line == CheckRequest)
                bringToFront();
            // What the user must answer first stays in front. The check, which waits for the
            // user, starts once the answer has gone out.
            if (line == CheckRequest && !QApplication::activeModalWidget())
                QMetaObject::invokeMethod(this, &InstanceLock::checkRequested, Qt::QueuedConnection);
        });
    }
}

void InstanceLock::release()
{
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
        ::unlink(QFile::encodeName(socketFile_).constData());
    }
    lock_.unlock();
}

bool InstanceLock::bringHolderToFront()
{
    return askHolder(RaiseRequest);
}

bool InstanceLock::acquireOrHandOver(HolderRequest request)
{
    switch (acquire()) {
    case Access::Granted:
        return true;
    case Access::HeldByAnother:
        if (!askHolder(request == HolderRequest::Check ? CheckRequest : RaiseRequest))
            ShowMessage(QStringLiteral("Quorvel is already running with this data file."));
        return false;
    case Access::Refused:
        break;
    }
    return false;
}

bool InstanceLock::askHolder(const QByteArray& request)
{
    sockaddr_un address;
    if (!fillAddress(address, QFile::encodeName(socketFile_)))
        return false;
    // The holder may have taken the lock an instant ago and not be listening, or not be
    // answering, yet.
    const QDeadlineTimer deadline(ReachMs);
    while (!deadline.hasExpired()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            if (!peerIsThisUser(fd)) {
                ::close(fd);
                return false;
            }
            const std::optional<QByteArray> answer = ask(fd, request);
            ::close(fd);
            if (answer)
                return *answer == Raised;
        } else {
            ::close(fd);
            QThread::msleep(100);
        }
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
