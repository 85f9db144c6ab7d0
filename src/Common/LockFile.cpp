// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/LockFile.h"

#include "Common/FileAccess.h"

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Common {
namespace {

// More than any holder's line needs; a bigger file is no lock of ours.
constexpr std::size_t LongestContent = 512;

// The file at path is still the one open as fd: a holder that ended may have removed it
// between our open and our lock, and another program made a new one.
bool stillAtPath(int fd, const std::string& path)
{
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

// "pid\nprogram\nhost\n", the form lock files of earlier versions have too. Nothing when the
// file is empty or holds anything else.
std::optional<LockFile::Holder> readHolder(int fd)
{
    char buffer[LongestContent + 1];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    struct stat st;
    if (n <= 0 || std::size_t(n) > LongestContent || ::fstat(fd, &st) != 0)
        return std::nullopt;
    const std::string_view text(buffer, std::size_t(n));
    const std::size_t pidEnd = text.find('\n');
    const std::size_t programEnd = pidEnd == text.npos ? text.npos : text.find('\n', pidEnd + 1);
    if (programEnd == text.npos)
        return std::nullopt;
    LockFile::Holder holder;
    const auto [end, error] = std::from_chars(text.data(), text.data() + pidEnd, holder.pid);
    if (error != std::errc() || end != text.data() + pidEnd || holder.pid <= 0)
        return std::nullopt;
    const std::string_view host = text.substr(programEnd + 1);
    holder.host = std::string(host.substr(0, host.find('\n')));
    holder.age = std::chrono::seconds(std::max<std::time_t>(0, std::time(nullptr) - st.st_mtime));
    return holder;
}

std::string ageText(std::chrono::seconds age)
{
    const auto count = [](long long n, const char* one, const char* many) {
        return std::to_string(n) + ' ' + (n == 1 ? one : many);
    };
    const long long s = age.count();
    if (s < 120)
        return count(s, "second", "seconds");
    if (s < 120 * 60)
        return count(s / 60, "minute", "minutes");
    if (s < 48 * 3600)
        return count(s / 3600, "hour", "hours");
    return count(s / 86400, "day", "days");
}

} // namespace

std::string ThisHost()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

LockFile::LockFile(std::string path) : path_(std::move(path)) {}

LockFile::~LockFile()
{
    unlock();
}

LockFile::State LockFile::tryLock()
{
    return lockOpen(false);
}

LockFile::State LockFile::takeOver()
{
    return lockOpen(true);
}

LockFile::State LockFile::lockOpen(bool replaceForeign)
{
    if (fd_ >= 0)
        return State::Taken;
    // A few rounds, for a file removed or replaced between our open and our lock.
    for (int round = 0; round < 10; ++round) {
        // No link is followed: one planted in the lock's place would have us write elsewhere.
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0)
            return State::Unusable;
        struct stat st;
        // A file of more names than this one is some other file too (a hard link planted in
        // a shared folder): writing the lock into it would destroy that file.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
            ::close(fd);
            return State::Unusable;
        }
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const int lockError = errno;
        if (!stillAtPath(fd, path_)) {
            ::close(fd);
            continue;
        }
        const std::optional<Holder> named = readHolder(fd);
        // A folder shared between computers may not carry one computer's locks to the other.
        const bool foreign = named && !named->host.empty() && named->host != ThisHost();
        if (foreign && !replaceForeign) {
            holder_ = *named;
            ::close(fd);
            return State::HeldElsewhere;
        }
        if (!locked) {
            ::close(fd);
            if (lockError != EWOULDBLOCK)
                return State::Unusable;   // a file system without such locks
            if (!foreign) {
                holder_ = named.value_or(Holder{});
                return State::HeldHere;
            }
            // The user has said the program there is gone; a new file is free of its lock.
            ::unlink(path_.c_str());
            continue;
        }
        // Ours now. Whatever the file held (nothing, garbage, a process that has ended, one
        // that now runs under a reused id) was stale: a live holder keeps its kernel lock.
        const std::string content = std::to_string(::getpid()) + "\nquorvel\n" + ThisHost() + "\n";
        bool written = ::ftruncate(fd, 0) == 0;
        try {
            if (written)
                WriteAll(fd, content.data(), content.size());
        } catch (const EInOutError&) {
            written = false;
        }
        if (!written) {
            ::unlink(path_.c_str());
            ::close(fd);
            return State::Unusable;
        }
        fd_ = fd;
        return State::Taken;
    }
    return State::HeldHere;
}

void LockFile::unlock()
{
    if (fd_ < 0)
        return;
    // Removed while still locked, so nobody takes the old file for the lock meanwhile.
    if (stillAtPath(fd_, path_))
        ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

std::string HeldElsewhereText(const LockFile& lock)
{
    return "the data file is in use by Quorvel on the computer \"" + lock.holder().host + "\": its lock file "
        + lock.path() + " was made " + ageText(lock.holder().age) + " ago";
}

} // namespace Common
