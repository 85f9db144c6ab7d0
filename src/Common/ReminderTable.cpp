// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/ReminderTable.h"

#include "Common/DataVersion.h"
#include "Common/DateText.h"
#include "Common/Errors.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Common {

ReminderTable Reminders;
std::int32_t RecCount = 0;
std::int32_t CurRec = 0;
std::string DataFileName(DefaultDataFileName);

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
    int close() { int r = ::close(fd_); fd_ = -1; return r; }

private:
    int fd_;
};

[[noreturn]] void throwErrno()
{
    throw EInOutError::fromErrno(errno);
}

bool versionAccepted(std::uint8_t recVersion)
{
    const int dataVersion = DataVersion;
    return recVersion == dataVersion || (recVersion == 2 && dataVersion == 3);
}

[[noreturn]] void fatal(std::string_view message)
{
    HostHooks& host = Host();
    if (host.showMessage)
        host.showMessage(std::string(message));
    if (host.endProgram)
        host.endProgram();
    std::fflush(nullptr);
    std::_Exit(0);
}


// Reads until size bytes are in or the file ends, counting in have; the errno of a failed
// read, or 0.
int readInto(int fd, char* into, std::size_t size, std::size_t& have)
{
    while (have < size) {
        const ssize_t n = ::read(fd, into + have, size - have);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        have += std::size_t(n);
    }
    return 0;
}

// The file a save must replace: the data file itself, or the end of its chain of symbolic
// links, so that a linked data file stays a link.
std::string resolveLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> target(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return path;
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

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string baseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string absoluteName(const std::string& name)
{
    char cwd[PATH_MAX];
    if ((!name.empty() && name[0] == '/') || !::getcwd(cwd, sizeof cwd))
        return name;
    return std::string(cwd) + '/' + name;
}

// What this program last saw of the data file: a save may only replace the file it read or
// wrote, and must know whether the table holds all of that file.
struct SeenFile {
    std::string name;        // the data file's name made absolute; empty: nothing seen
    bool known = false;      // the identity below is the file's as last read or written
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
    bool incomplete = false; // the last load did not read the whole file

    void remember(const struct stat& st)
    {
        known = true;
        dev = st.st_dev;
        ino = st.st_ino;
        size = st.st_size;
        mtime = st.st_mtim;
    }
    bool sameAs(const struct stat& st) const
    {
        return dev == st.st_dev && ino == st.st_ino && size == st.st_size
            && mtime.tv_sec == st.st_mtim.tv_sec && mtime.tv_nsec == st.st_mtim.tv_nsec;
    }
};

SeenFile seen;

// The temporary file of a save: the program's own name, so that one left by a killed save
// is recognised and removed, and nothing else is.
std::string tempPrefixFor(const std::string& target)
{
    const std::string dir = directoryOf(target);
    return (target.find('/') == std::string::npos ? std::string() : dir + '/') + '.' + baseNameOf(target)
        + ".quorvel-save-";
}

void removeLeftoverTempFiles(const std::string& target)
{
    const std::string prefix = baseNameOf(tempPrefixFor(target));
    DIR* dir = ::opendir(directoryOf(target).c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix))
            continue;
        if (!std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// A byte-for-byte copy of the file under the first free name of NAME.damaged, NAME.damaged.1 ...
// Never overwrites anything; throws when the file cannot be read or the copy not written.
std::string keepCopyOf(const std::string& target, mode_t mode)
{
    FileDescriptor in(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0)
        throwErrno();
    std::string copyName;
    int fd = -1;
    for (int n = 0; fd < 0; ++n) {
        copyName = target + ".damaged" + (n == 0 ? std::string() : '.' + std::to_string(n));
        fd = ::open(copyName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && (errno != EEXIST || n == 9999))
            throwErrno();
    }
    FileDescriptor out(fd);
    try {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throwErrno();
            if (n == 0)
                break;
            WriteAll(out.get(), buffer, std::size_t(n));
        }
        if (::fsync(out.get()) != 0 || out.close() != 0)
            throwErrno();
    } catch (...) {
        ::unlink(copyName.c_str());
        throw;
    }
    return copyName;
}

// The file changed behind the program's back: the table takes it as it is now.
[[noreturn]] void reloadChangedFile()
{
    std::string loadError;
    try {
        LoadReminders();
    } catch (const EInOutError& e) {
        loadError = e.what();
    }
    if (Host().tableReloaded)
        Host().tableReloaded();
    throw EDataFileChanged(loadError);
}

} // namespace

EDataFileChanged::EDataFileChanged(const std::string& loadError)
    : std::runtime_error(std::string(DataFileChangedMessage) + (loadError.empty() ? "" : "\r\r" + loadError))
{
}

HostHooks& Host()
{
    static HostHooks hooks;
    return hooks;
}

bool FileExists(const std::string& name)
{
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

void LoadReminders()
{
    // Until the whole file is in, a save must not replace it with what was read.
    seen = SeenFile{};
    seen.name = absoluteName(DataFileName);
    seen.incomplete = true;
    // A FIFO would block the open, a device is no data file: only a regular file is opened.
    struct stat st;
    if (::stat(DataFileName.c_str(), &st) != 0)
        throwErrno();
    if (!S_ISREG(st.st_mode))
        throw EInOutError(EInOutError::AccessDenied);
    FileDescriptor file(::open(DataFileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        throwErrno();
    if (::fstat(file.get(), &st) != 0)
        throwErrno();
    if (!S_ISREG(st.st_mode))
        throw EInOutError(EInOutError::AccessDenied);
    seen.remember(st);

    // Whole records are read straight into the table. The bytes of a damaged last record land
    // in the slot after them, which keeps its earlier contents, so that slot is set aside first.
    const std::size_t expected = st.st_size > 0 ? std::size_t(st.st_size) : 0;
    const int tailSlot = int(expected / RecordSize) + 1;
    const bool keepTailSlot = expected % RecordSize != 0 && tailSlot <= MaxReminders;
    TReminderRec tailSlotBefore{};
    if (keepTailSlot)
        tailSlotBefore = Reminders[tailSlot];

    std::size_t have = 0;
    int readError = readInto(file.get(), reinterpret_cast<char*>(Reminders.data()),
                             std::size_t(MaxReminders) * RecordSize, have);
    // One record's worth beyond a full table tells a file that is too long from a damaged tail.
    TReminderRec beyond;
    std::size_t beyondHave = 0;
    if (readError == 0 && have == std::size_t(MaxReminders) * RecordSize)
        readError = readInto(file.get(), reinterpret_cast<char*>(&beyond), RecordSize, beyondHave);

    const int whole = int(have / RecordSize);
    if (keepTailSlot && tailSlot > whole)
        Reminders[tailSlot] = tailSlotBefore;
    for (int slot = 1; slot <= whole; ++slot)
        if (DataVersion != 0 && !versionAccepted(Reminders[slot].RecVersion))
            fatal(WrongVersionMessage);
    RecCount = whole;
    if (readError != 0) {
        errno = readError;
        throwErrno();
    }
    if (beyondHave == RecordSize) {
        if (DataVersion != 0 && !versionAccepted(beyond.RecVersion))
            fatal(WrongVersionMessage);
        // The table cannot hold more; loading part of the file would lose the rest at the next save.
        fatal(TooManyRecordsMessage);
    }
    if (have % RecordSize != 0 || beyondHave != 0)
        throw EInOutError(EInOutError::ReadBeyondEnd);
    if (file.close() != 0)
        throwErrno();
    seen.incomplete = false;
}

void SaveReminders()
{
    const std::string name = absoluteName(DataFileName);
    const bool seenThisFile = seen.name == name;
    const std::string target = resolveLinks(DataFileName);
    mode_t mode = 0666 & ~currentUmask();
    struct stat st;
    bool existed = false;
    if (::stat(target.c_str(), &st) == 0) {
        existed = true;
        // Only a regular file is replaced (a link to /dev/null must not make it one), and a
        // file without write permission is read-only, also for root.
        if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
            || ::access(target.c_str(), W_OK) != 0)
            throw EInOutError(EInOutError::AccessDenied);
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        throwErrno();
    }

    // A file that is gone holds nothing a save could destroy; it is simply written anew.
    if (seenThisFile && seen.known && existed && !seen.sameAs(st))
        reloadChangedFile();
    if (seenThisFile && seen.incomplete && existed) {
        const std::string copy = keepCopyOf(target, mode & 0666);
        seen.incomplete = false;
        if (Host().showMessage)
            Host().showMessage("The data file could not be read completely. A copy of it as it was is kept in "
                               + absoluteName(copy) + "; the data file itself now holds the reminders the list shows.");
    }

    const std::string dir = directoryOf(target);
    std::string tempName = tempPrefixFor(target) + "XXXXXX";
    FileDescriptor temp(::mkstemp(tempName.data()));
    if (temp.get() < 0)
        throwErrno();
    try {
        if (::fchmod(temp.get(), mode) != 0)
            throwErrno();
        if (existed && ::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != 0))
            (void)!::fchown(temp.get(), st.st_uid, st.st_gid);
        // Runs of live slots go out straight from the table; marked slots are left out.
        for (int slot = 1; slot <= RecCount;) {
            if (Reminders[slot].isDeleted()) {
                ++slot;
                continue;
            }
            int end = slot;
            while (end <= RecCount && !Reminders[end].isDeleted())
                ++end;
            WriteAll(temp.get(), reinterpret_cast<const char*>(&Reminders[slot]),
                     std::size_t(end - slot) * RecordSize);
            slot = end;
        }
        if (::fsync(temp.get()) != 0)
            throwErrno();
        struct stat written;
        if (::fstat(temp.get(), &written) != 0)
            throwErrno();
        if (temp.close() != 0)
            throwErrno();
        if (::rename(tempName.c_str(), target.c_str()) != 0)
            throwErrno();
        seen = SeenFile{};
        seen.name = name;
        seen.remember(written);
    } catch (...) {
        ::unlink(tempName.c_str());
        throw;
    }
    removeLeftoverTempFiles(target);
    // Make the rename itself durable.
    FileDescriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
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

bool CreateReminder()
{
    if (RecCount >= MaxReminders) {
        if (Host().showMessage)
            Host().showMessage(std::string(TableFullMessage));
        return false;
    }
    ++RecCount;
    TReminderRec& rec = Reminders[RecCount];
    rec = TReminderRec{};
    rec.Deleted = 0;
    rec.RecVersion = ProgramMajorVersion;   // whatever start-up managed to read
    rec.ReminderText = "Enter new text here";
    rec.ReminderType = rtEventReminder;
    rec.StartDate = FormatDateText(Today());
    rec.EndDate = "12/31/9999";   // the last date the file can hold, so a default never runs out
    rec.Frequency = frOneTime;
    rec.FreqInt = 1;
    rec.NoticeDays = 0;
    CurRec = RecCount;
    return true;
}

namespace {

// Saves; when the save fails, undo() takes back the change first.
void saveOrUndo(const std::function<void()>& undo)
{
    try {
        SaveReminders();
    } catch (const EDataFileChanged&) {
        throw;   // the table holds the file as it is now; its slots are other records'
    } catch (...) {
        undo();
        throw;
    }
}

} // namespace

void ChangeAndSave(int slot, const std::function<void()>& change)
{
    const TReminderRec before = Reminders[slot];
    change();
    saveOrUndo([&] { Reminders[slot] = before; });
}

void ChangeTableAndSave(const std::function<void()>& change)
{
    const std::int32_t count = RecCount;
    const std::vector<TReminderRec> before(Reminders.data(), Reminders.data() + count);
    change();
    saveOrUndo([&] {
        std::copy(before.begin(), before.end(), Reminders.data());
        RecCount = count;
    });
}

} // namespace Common
