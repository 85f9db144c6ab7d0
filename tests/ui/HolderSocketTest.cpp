// SPDX-License-Identifier: GPL-3.0-or-later
// The socket through which a second start reaches the running Quorvel, with real processes:
// it lies in a folder only the user can enter, every read on it is bounded, and a process of
// another user can neither ask the holder anything nor answer for it.

#include "ProgramProcess.h"

#include "Common/LockFile.h"

#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

const QString AlreadyRunning = QStringLiteral("Message: Quorvel is already running with this data file.\n");

sockaddr_un addressOf(const fs::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Whether a socket listens at path, as the kernel's table of them says (its "accepting" flag),
// without connecting to it.
bool listening(const fs::path& path)
{
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);   // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode, name;
        fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> name;
        constexpr unsigned long Accepting = 0x10000;
        if (name == path.string() && (std::stoul(flags, nullptr, 16) & Accepting) != 0)
            return true;
    }
    return false;
}

int connectTo(const fs::path& path)
{
    const sockaddr_un address = addressOf(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int listenAt(const fs::path& path)
{
    const sockaddr_un address = addressOf(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other end closes the connection within ms, having sent nothing.
bool closedWithoutAnswer(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0)
        return false;
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    // A hang-up with our request still unread there comes as a reset.
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

class HolderSocketTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        runtime_ = dir_.path() / "runtime";
        fs::create_directory(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    }

    std::map<QString, QString> inRuntime() const
    {
        return {{QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime_.string())}};
    }

    // The holder's socket in runtime_: the program's name for it, found there.
    fs::path runtimeSocket() const
    {
        for (const auto& entry : fs::directory_iterator(runtime_))
            if (entry.is_socket())
                return entry.path();
        return {};
    }

    // Until the holder listens: its socket's name is there from the bind on, a moment before.
    bool waitForRuntimeSocket() const
    {
        return QTest::qWaitFor([this] { return !runtimeSocket().empty() && listening(runtimeSocket()); }, 30000);
    }

    fs::path runtime_;
};

TEST_F(HolderSocketTest, TheSocketLiesInAFolderOnlyTheUserCanEnter)
{
    WriteDataFile({});
    auto holder = start(QString(), {}, inRuntime());
    ASSERT_TRUE(waitForRuntimeSocket());
    EXPECT_TRUE(run(QString(), {}, inRuntime()).said.isEmpty());
    QString said;
    EXPECT_TRUE(waitForLine(*holder, said, QStringLiteral("Brought to front: frmGrid")));
    stop(*holder);

    // Without a runtime folder, a private one of the program's own in the temporary folder.
    const fs::path tmp = dir_.path() / "tmp";
    fs::create_directory(tmp);
    const std::map<QString, QString> noRuntime = {{QStringLiteral("XDG_RUNTIME_DIR"), QString()},
                                                  {QStringLiteral("TMPDIR"), QString::fromStdString(tmp.string())}};
    holder = start(QString(), {}, noRuntime);
    const fs::path own = tmp / ("quorvel-" + std::to_string(::geteuid()));
    ASSERT_TRUE(QTest::qWaitFor([&own] { return fs::exists(own) && !fs::is_empty(own); }, 30000));
    EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(run(QString(), {}, noRuntime).said.isEmpty());
    said.clear();
    EXPECT_TRUE(waitForLine(*holder, said, QStringLiteral("Brought to front: frmGrid")));
    stop(*holder);

    // A folder of that name that others may enter (someone made it first) is not used, and a
    // second start says it cannot reach the running one instead of ending silently.
    fs::remove_all(own);
    fs::create_directory(own);
    fs::permissions(own, fs::perms::all, fs::perm_options::replace);
    holder = start(QString(), {}, noRuntime);
    ASSERT_TRUE(QTest::qWaitFor([this] { return fs::exists(lockFile()); }, 30000));
    EXPECT_EQ(run(QString(), {}, noRuntime).said, AlreadyRunning);
    EXPECT_TRUE(fs::is_empty(own));
    stop(*holder);
}

TEST_F(HolderSocketTest, ASilentConnectionIsClosedAndHoldsNobodyUp)
{
    WriteDataFile({});
    auto holder = start(QString(), {}, inRuntime());
    ASSERT_TRUE(waitForRuntimeSocket());
    const int silent = connectTo(runtimeSocket());
    ASSERT_GE(silent, 0);

    EXPECT_TRUE(run(QString(), {}, inRuntime()).said.isEmpty());
    QString said;
    EXPECT_TRUE(waitForLine(*holder, said, QStringLiteral("Brought to front: frmGrid")));
    // Its one second is long over by then on any machine.
    EXPECT_TRUE(closedWithoutAnswer(silent, 15000));
    ::close(silent);
    stop(*holder);
}

TEST_F(HolderSocketTest, AHolderTricklingItsAnswerDoesNotHoldASecondStart)
{
    WriteDataFile({});
    // A holder of the lock whose socket answers one byte at a time, never a whole line.
    Common::LockFile lock(lockFile());
    ASSERT_EQ(lock.tryLock(), Common::LockFile::State::Taken);
    const QString data = QString::fromStdString((dir_.path() / Common::DataFileName).string());
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    const fs::path socket = Gui::InstanceLock::socketFileFor(data).toStdString();
    ::unsetenv("XDG_RUNTIME_DIR");
    const int listener = listenAt(socket);
    ASSERT_GE(listener, 0);
    std::atomic<bool> stop = false;
    std::thread trickler([listener, &stop] {
        std::vector<int> peers;
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 200) > 0)
                peers.push_back(::accept(listener, nullptr, nullptr));
            for (int peer : peers)
                ::send(peer, "r", 1, MSG_NOSIGNAL);
        }
        for (int peer : peers)
            ::close(peer);
    });

    const Ended second = run(QString(), {}, inRuntime());
    stop = true;
    trickler.join();
    ::close(listener);
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(second.said, AlreadyRunning);
}

// As root, with an account of its own made for the test and removed afterwards.
class AnotherUserTest : public HolderSocketTest {
protected:
    void SetUp() override
    {
        HolderSocketTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "a second user account needs root";
        name_ = QStringLiteral("quorvel-peer-%1").arg(::getpid());
        if (QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                                          QStringLiteral("--user-group"), name_})
            != 0)
            GTEST_SKIP() << "useradd could not make a second user account";
        made_ = true;
        const passwd* account = ::getpwnam(name_.toLocal8Bit().constData());
        ASSERT_NE(account, nullptr);
        uid_ = account->pw_uid;
        gid_ = account->pw_gid;
        // The other user may pass through the scratch folder, as through a home folder.
        fs::permissions(dir_.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    }
    void TearDown() override
    {
        if (made_)
            QProcess::execute(QStringLiteral("userdel"), {name_});
        HolderSocketTest::TearDown();
    }

    // Runs body in a child process as the other user; its exit code.
    template <class Body>
    pid_t asOtherUser(Body body)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0)
                ::_exit(100);
            ::_exit(body());
        }
        return child;
    }

    static int exitCodeOf(pid_t child)
    {
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    QString name_;
    bool made_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

TEST_F(AnotherUserTest, CanNeitherAskTheHolderNorAnswerForIt)
{
    WriteDataFile({});
    auto holder = start(QString(), {}, inRuntime());
    ASSERT_TRUE(waitForRuntimeSocket());
    const fs::path socket = runtimeSocket();

    // Even with the folder and the socket opened to everyone, the holder hangs up on the
    // other user at once, without coming to the front.
    fs::permissions(runtime_, fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
    fs::permissions(socket, fs::perms::all, fs::perm_options::replace);
    const pid_t asker = asOtherUser([&socket] {
        const int fd = connectTo(socket);
        if (fd < 0)
            return 2;
        ::send(fd, "raise\n", 6, MSG_NOSIGNAL);
        return closedWithoutAnswer(fd, 15000) ? 0 : 1;
    });
    EXPECT_EQ(exitCodeOf(asker), 0) << "0: hung up on, 1: answered or kept waiting, 2: could not connect";
    EXPECT_FALSE(stop(*holder).said.contains(QLatin1String("Brought to front")));
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);

    // A socket of the other user's in the holder's place, answering as the holder would: a
    // second start does not take its word and says it cannot reach the running Quorvel.
    Common::LockFile lock(lockFile());
    ASSERT_EQ(lock.tryLock(), Common::LockFile::State::Taken);
    const fs::path theirs = dir_.path() / "theirs";
    fs::create_directory(theirs);
    fs::permissions(theirs, fs::perms::all, fs::perm_options::replace);
    const fs::path theirSocket = theirs / "socket";
    const pid_t answerer = asOtherUser([&theirSocket] {
        const int listener = listenAt(theirSocket);
        if (listener < 0)
            return 2;
        for (;;) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0)
                return 0;
            const int peer = ::accept(listener, nullptr, nullptr);
            ::send(peer, "raised\n", 7, MSG_NOSIGNAL);
            ::close(peer);
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&theirSocket] { return fs::exists(theirSocket); }, 10000));
    fs::rename(theirSocket, socket);
    EXPECT_EQ(run(QString(), {}, inRuntime()).said, AlreadyRunning);
    ::kill(answerer, SIGKILL);
    exitCodeOf(answerer);
}

} // namespace
