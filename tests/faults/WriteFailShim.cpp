// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a program, makes the disk "fill up": once QUORVEL_DISK_BYTES bytes have gone
// to regular files, write() and pwrite() write what still fits and then fail with ENOSPC.
// Terminals and pipes are not counted, so the program can still report what happened.
// With QUORVEL_READ_FAILS set, every read() of a regular file fails with EIO, also for root.
// With QUORVEL_SIGNAL_IN_SAVE set to a signal number, the first write() of a record or more to
// a regular file sends the program that signal before it writes, as a logout in mid-save would.
// With QUORVEL_SIGNAL_IN_READ set to "SIGNAL:NAME", the first read() of a regular file whose
// name ends in NAME sends the program that signal before it reads, as a logout meanwhile would.

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long long g_written = 0;

bool isRegularFile(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// How many of count bytes may go to fd; -1 when the call is to fail with ENOSPC.
long long allowance(int fd, std::size_t count)
{
    const char* limitText = std::getenv("QUORVEL_DISK_BYTES");
    if (!limitText || count == 0 || !isRegularFile(fd))
        return (long long)(count);
    const long long room = std::atoll(limitText) - g_written;
    if (room <= 0)
        return -1;
    return room < (long long)(count) ? room : (long long)(count);
}

template <typename Fn>
Fn next(const char* name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

// The data file's records are 384 bytes; the lock file's line is shorter.
constexpr std::size_t RecordSize = 384;

void signalInSave(int fd, std::size_t count)
{
    static bool sent = false;
    const char* signalText = std::getenv("QUORVEL_SIGNAL_IN_SAVE");
    if (signalText && !sent && count >= RecordSize && isRegularFile(fd)) {
        sent = true;
        ::kill(::getpid(), std::atoi(signalText));
    }
}

void signalInRead(int fd)
{
    static bool sent = false;
    const char* setting = std::getenv("QUORVEL_SIGNAL_IN_READ");
    const char* name = setting ? std::strchr(setting, ':') : nullptr;
    if (!name || sent || !isRegularFile(fd))
        return;
    ++name;
    char link[32], path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    const std::size_t length = std::strlen(name);
    if (n < 0 || std::size_t(n) < length || std::memcmp(path + n - length, name, length) != 0)
        return;
    sent = true;
    ::kill(::getpid(), std::atoi(setting));
}

} // namespace

extern "C" ssize_t write(int fd, const void* buf, std::size_t count)
{
    static const auto real = next<ssize_t (*)(int, const void*, std::size_t)>("write");
    signalInSave(fd, count);
    const long long allowed = allowance(fd, count);
    if (allowed < 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = real(fd, buf, std::size_t(allowed));
    if (n > 0 && isRegularFile(fd))
        g_written += n;
    return n;
}

extern "C" ssize_t pwrite(int fd, const void* buf, std::size_t count, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void*, std::size_t, off_t)>("pwrite");
    const long long allowed = allowance(fd, count);
    if (allowed < 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = real(fd, buf, std::size_t(allowed), offset);
    if (n > 0 && isRegularFile(fd))
        g_written += n;
    return n;
}

extern "C" ssize_t read(int fd, void* buf, std::size_t count)
{
    static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
    signalInRead(fd);
    if (std::getenv("QUORVEL_READ_FAILS") && isRegularFile(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buf, count);
}
