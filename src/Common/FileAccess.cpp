// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/FileAccess.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

namespace Common {

namespace {

// Closes the descriptor when the scope ends, on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { if (fd_ >= 0) ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the result, so a failing close is not lost.
    int close() { const int r = ::close(fd_); fd_ = -1; return r; }

private:
    int fd_;
};

[[noreturn]] void throwErrno()
{
    throw EInOutError::fromErrno(errno);
}

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Everyone may write there and only owners may delete: another user can plant names in it.
bool sharedStickyFolder(const std::string& path)
{
    struct stat dir;
    return ::stat(directoryOf(path).c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
}

// The temporary file of a write: the program's own name, so that one left by a killed write
// is recognised and removed, and nothing else is.
std::string tempPrefixFor(const std::string& target)
{
    return (target.find('/') == std::string::npos ? std::string() : directoryOf(target) + '/') + '.'
        + baseNameOf(target) + ".quorvel-save-";
}

constexpr std::size_t TempSuffixLength = 6;

// A new temporary file for `target`, created with `mode` (less the umask); its name in `name`.
FileDescriptor createTemp(const std::string& target, mode_t mode, std::string& name)
{
    static std::mt19937 random{std::random_device{}()};
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    const std::string prefix = tempPrefixFor(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (std::size_t i = 0; i < TempSuffixLength; ++i)
            name += letters[pick(random)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return FileDescriptor(fd);
        if (errno != EEXIST)
            throwErrno();
    }
    throwErrno();
}

// Makes a rename or a new name durable, through `dir`, the folder's open descriptor. A file
// system that cannot sync a folder says EINVAL.
void syncFolder(int dir)
{
    if (dir < 0 || (::fsync(dir) != 0 && errno != EINVAL))
        throwErrno();
}

void syncFolderOf(const std::string& path)
{
    FileDescriptor dir(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    syncFolder(dir.get());
}

// Removes the temporary files a killed write left beside `target`, then makes the rename and
// those removals durable: one look into the folder for both.
void removeLeftoverTempFilesAndSyncFolder(const std::string& target)
{
    const std::string prefix = baseNameOf(tempPrefixFor(target));
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directoryOf(target).c_str()), ::closedir);
    if (!dir)
        throwErrno();
    const int fd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + TempSuffixLength || !name.starts_with(prefix))
            continue;
        if (!std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        struct stat st;
        // Another user's file of that name is theirs, in a shared folder too.
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid())
            ::unlinkat(fd, entry->d_name, 0);
    }
    syncFolder(fd);
}

// Writes the bytes to a new temporary file for `target`, on disk when this returns. With an
// owner, the file gets that owner where this process may give it.
struct WrittenTemp {
    std::string name;
    FileIdentity identity;
};
WrittenTemp writeTemp(const std::string& target, std::string_view bytes, mode_t mode, const struct stat* owner)
{
    WrittenTemp temp;
    // Where the final mode comes from an existing file, nobody else may open the file meanwhile.
    FileDescriptor fd = createTemp(target, owner ? 0600 : mode, temp.name);
    try {
        if (owner) {
            // Only root may give a file away; anyone may give it a group of their own.
            if (::geteuid() == 0)
                (void)!::fchown(fd.get(), owner->st_uid, owner->st_gid);
            else
                (void)!::fchown(fd.get(), uid_t(-1), owner->st_gid);
            // After the owner, as changing it clears the set-id bits.
            if (::fchmod(fd.get(), mode) != 0)
                throwErrno();
        }
        WriteAll(fd.get(), bytes.data(), bytes.size());
        struct stat written;
        if (::fsync(fd.get()) != 0 || ::fstat(fd.get(), &written) != 0 || fd.close() != 0)
            throwErrno();
        temp.identity = FileIdentity::of(written);
    } catch (...) {
        ::unlink(temp.name.c_str());
        throw;
    }
    return temp;
}

// Gives the temporary file the name, unless something already has it.
bool placeWithoutReplacing(const std::string& temp, const std::string& name)
{
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // File systems without that rename (NFS) take a second link just as well.
    if (errno == EINVAL && ::link(temp.c_str(), name.c_str()) == 0) {
        ::unlink(temp.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    throwErrno();
}

} // namespace

FileIdentity FileIdentity::of(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::optional<FileIdentity> IdentityOf(const std::string& name)
{
    struct stat st;
    if (::stat(name.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity::of(st);
}

namespace {

// FollowLinks, giving the end of the chain as lstat saw it; false, with errno, when it could
// not look at it.
bool followLinks(const std::string& name, std::string& path, struct stat& st)
{
    path = name;
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(path.c_str(), &st) != 0)
            return false;
        if (!S_ISLNK(st.st_mode))
            return true;
        if (st.st_uid != ::geteuid() && sharedStickyFolder(path))
            throw EInOutError(EInOutError::AccessDenied);
        std::vector<char> target(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return true;   // a link that leads nowhere readable: no regular file
        std::string next(target.data(), std::size_t(n));
        if (next.empty() || next[0] != '/') {
            const auto slash = path.rfind('/');
            if (slash != std::string::npos)
                next = path.substr(0, slash + 1) + next;
        }
        path = std::move(next);
    }
    errno = ELOOP;
    throwErrno();
}

// A buffer of fixed room that a read fills up to its limit: the room itself.
class FixedBuffer {
public:
    explicit FixedBuffer(std::span<char> room) : room_(room) {}
    char* data() { return room_.data(); }
    std::size_t size() const { return size_; }
    void resize(std::size_t n) { size_ = std::min(n, room_.size()); }

private:
    std::span<char> room_;
    std::size_t size_ = 0;
};

// The one read loop, into a std::string that grows as the file does or into fixed room.
template <class Buffer>
FileRead readBounded(const std::string& name, std::size_t limit, Buffer& bytes)
{
    std::string path;
    struct stat st;
    // Looked at before the open, which a FIFO would block and a device would act on.
    if (!followLinks(name, path, st))
        throwErrno();
    if (!S_ISREG(st.st_mode))
        throw ENotRegularFile();
    // No link is followed now: one that took the file's place since would go unchecked.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ELOOP)
            throw EInOutError(EInOutError::AccessDenied);
        throwErrno();
    }
    if (::fstat(file.get(), &st) != 0)
        throwErrno();
    if (!S_ISREG(st.st_mode))
        throw ENotRegularFile();

    FileRead read;
    read.identity = FileIdentity::of(st);
    bytes.resize(std::min(limit, std::size_t(std::max<off_t>(st.st_size, 0))));
    std::size_t have = 0;
    for (;;) {
        // Grows past the size the file had when opened, up to the limit, in case it grew.
        if (have == bytes.size()) {
            if (have >= limit)
                break;
            bytes.resize(std::min(limit, std::max<std::size_t>(have * 2, 64 * 1024)));
        }
        const ssize_t n = ::read(file.get(), bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            read.readError = errno;
            break;
        }
        if (n == 0)
            break;
        have += std::size_t(n);
    }
    bytes.resize(have);
    read.size = have;
    if (read.readError == 0 && have == limit) {
        char more;
        ssize_t n;
        while ((n = ::read(file.get(), &more, 1)) < 0 && errno == EINTR) {
        }
        if (n < 0)
            read.readError = errno;
        read.beyondLimit = n > 0;
    }
    if (file.close() != 0 && read.readError == 0)
        read.readError = errno;
    return read;
}

} // namespace

std::string FollowLinks(const std::string& name)
{
    std::string path;
    struct stat st;
    followLinks(name, path, st);
    return path;
}

FileContents ReadBounded(const std::string& name, std::size_t limit)
{
    FileContents contents;
    static_cast<FileRead&>(contents) = readBounded(name, limit, contents.bytes);
    return contents;
}

FileRead ReadBounded(const std::string& name, std::span<char> into)
{
    FixedBuffer buffer(into);
    return readBounded(name, into.size(), buffer);
}

void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno();
        }
        if (n == 0) {
            errno = ENOSPC;
            throwErrno();
        }
        data += n;
        size -= std::size_t(n);
    }
}

AtomicWriter::AtomicWriter(const std::string& name)
{
    // The end of the links as lstat saw it is the file itself, unless a link could not be read.
    if (!followLinks(name, target_, existing_)
        || (S_ISLNK(existing_.st_mode) && ::stat(target_.c_str(), &existing_) != 0)) {
        if (errno != ENOENT)
            throwErrno();
        return;
    }
    exists_ = true;
    // Only a regular file is replaced (a link to /dev/null must not make it one).
    if (!S_ISREG(existing_.st_mode))
        throw ENotRegularFile();
    // A file without write permission is read-only, also for root; another user's file in a
    // shared folder is theirs, also for root.
    if ((existing_.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target_.c_str(), W_OK) != 0
        || (existing_.st_uid != ::geteuid() && sharedStickyFolder(target_)))
        throw EInOutError(EInOutError::AccessDenied);
}

std::optional<FileIdentity> AtomicWriter::existing() const
{
    if (!exists_)
        return std::nullopt;
    return FileIdentity::of(existing_);
}

FileIdentity AtomicWriter::replace(std::string_view bytes)
{
    const WrittenTemp temp = writeTemp(target_, bytes, exists_ ? existing_.st_mode & 07777 : 0666,
                                       exists_ ? &existing_ : nullptr);
    if (::rename(temp.name.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.name.c_str());
        throw EInOutError::fromErrno(error);
    }
    removeLeftoverTempFilesAndSyncFolder(target_);
    return temp.identity;
}

std::string AtomicWriter::writeNew(std::string_view bytes, const std::function<std::string(int)>& names)
{
    const WrittenTemp temp = writeTemp(target_, bytes, exists_ ? existing_.st_mode & 0666 : 0666, nullptr);
    try {
        for (int n = 0; n < 10000; ++n) {
            const std::string name = names(n);
            if (placeWithoutReplacing(temp.name, name)) {
                syncFolderOf(name);
                return name;
            }
        }
        errno = EEXIST;
        throwErrno();
    } catch (...) {
        ::unlink(temp.name.c_str());
        throw;
    }
}

} // namespace Common
