#include "Common/ReminderTable.h"

#include "Common/DataVersion.h"
#include "Common/DateText.h"
#include "Common/Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void writeAll(int fd, const char* data, std::size_t size)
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

} // namespace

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
    FileDescriptor file(::open(DataFileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        throwErrno();
    struct stat st;
    if (::fstat(file.get(), &st) != 0)
        throwErrno();
    if (S_ISDIR(st.st_mode))
        throw EInOutError(EInOutError::AccessDenied);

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
}

void SaveReminders()
{
    const std::string target = resolveLinks(DataFileName);
    mode_t mode = 0666 & ~currentUmask();
    struct stat st;
    bool existed = false;
    if (::stat(target.c_str(), &st) == 0) {
        existed = true;
        // A file without write permission is read-only, also for root.
        if (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
            || ::access(target.c_str(), W_OK) != 0)
            throw EInOutError(EInOutError::AccessDenied);
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        throwErrno();
    }

    const std::string dir = directoryOf(target);
    std::string tempName = target + ".XXXXXX";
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
            writeAll(temp.get(), reinterpret_cast<const char*>(&Reminders[slot]),
                     std::size_t(end - slot) * RecordSize);
            slot = end;
        }
        if (::fsync(temp.get()) != 0)
            throwErrno();
        if (temp.close() != 0)
            throwErrno();
        if (::rename(tempName.c_str(), target.c_str()) != 0)
            throwErrno();
    } catch (...) {
        ::unlink(tempName.c_str());
        throw;
    }
    // Make the rename itself durable.
    FileDescriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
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

void ChangeAndSave(int slot, const std::function<void()>& change)
{
    const TReminderRec before = Reminders[slot];
    change();
    try {
        SaveReminders();
    } catch (...) {
        Reminders[slot] = before;
        throw;
    }
}

} // namespace Common
