// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/ReminderTable.h"

#include "Common/DataVersion.h"
#include "Common/DateText.h"
#include "Common/Errors.h"

#include "Common/FileAccess.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace Common {

ReminderTable Reminders;
std::int32_t RecCount = 0;
std::int32_t CurRec = 0;
std::string DataFileName(DefaultDataFileName);

namespace {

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
    std::string name;                      // the data file's name made absolute; empty: nothing seen
    std::optional<FileIdentity> identity;  // the file as last read or written
    bool incomplete = false;               // the last load did not read the whole file
};

SeenFile seen;

// A byte-for-byte copy of the file under the first free name of NAME.damaged, NAME.damaged.1 ...
// Never overwrites anything; throws when the file cannot be read or the copy not written.
std::string keepCopyOf(AtomicWriter& writer)
{
    const FileContents file = ReadBounded(writer.target(), std::size_t(MaxReminders + 1) * RecordSize);
    if (file.readError != 0) {
        errno = file.readError;
        throwErrno();
    }
    return writer.writeNew(file.bytes, [&](int n) {
        return writer.target() + ".damaged" + (n == 0 ? std::string() : '.' + std::to_string(n));
    });
}

// The live slots, in slot order: what the file is to hold.
std::string liveRecords()
{
    std::string bytes;
    bytes.reserve(std::size_t(RecCount) * RecordSize);
    for (int slot = 1; slot <= RecCount; ++slot)
        if (!Reminders[slot].isDeleted())
            bytes.append(reinterpret_cast<const char*>(&Reminders[slot]), RecordSize);
    return bytes;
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
    seen = SeenFile{absoluteName(DataFileName), std::nullopt, true};
    // One record's worth beyond a full table tells a file that is too long from a damaged tail.
    const FileContents file = ReadBounded(DataFileName, std::size_t(MaxReminders + 1) * RecordSize);
    seen.identity = file.identity;

    const auto* records = reinterpret_cast<const TReminderRec*>(file.bytes.data());
    const int whole = int(file.bytes.size() / RecordSize);
    for (int i = 0; i < whole; ++i)
        if (DataVersion != 0 && !versionAccepted(records[i].RecVersion))
            fatal(WrongVersionMessage);
    // The table cannot hold more; loading part of the file would lose the rest at the next save.
    if (whole > MaxReminders)
        fatal(TooManyRecordsMessage);
    // Whole records only: the slot after them keeps its earlier contents.
    if (whole > 0)
        std::memcpy(Reminders.data(), records, std::size_t(whole) * RecordSize);
    RecCount = whole;
    if (file.readError != 0) {
        errno = file.readError;
        throwErrno();
    }
    if (file.bytes.size() % RecordSize != 0)
        throw EInOutError(EInOutError::ReadBeyondEnd);
    seen.incomplete = false;
}

void SaveReminders()
{
    const std::string name = absoluteName(DataFileName);
    const bool seenThisFile = seen.name == name;
    AtomicWriter writer(DataFileName);
    const std::optional<FileIdentity> existing = writer.existing();

    // A file that is gone holds nothing a save could destroy; it is simply written anew.
    if (seenThisFile && seen.identity && existing && !seen.identity->unchangedFrom(*existing))
        reloadChangedFile();
    if (seenThisFile && seen.incomplete && existing) {
        const std::string copy = keepCopyOf(writer);
        seen.incomplete = false;
        if (Host().showMessage)
            Host().showMessage("The data file could not be read completely. A copy of it as it was is kept in "
                               + absoluteName(copy) + "; the data file itself now holds the reminders the list shows.");
    }
    seen = SeenFile{name, writer.replace(liveRecords()), false};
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
