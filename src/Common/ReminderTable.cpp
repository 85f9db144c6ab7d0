// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/ReminderTable.h"

#include "Common/DataVersion.h"
#include "Common/DateText.h"
#include "Common/Errors.h"
#include "Common/ReminderIdentity.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Common {

DataFile ProgramData;
ReminderTable& Reminders = ProgramData.table;
std::int32_t& RecCount = ProgramData.recCount;
std::int32_t& CurRec = ProgramData.curRec;
std::string& DataFileName = ProgramData.name;

namespace {

[[noreturn]] void throwErrno()
{
    throw EInOutError::fromErrno(errno);
}

bool versionAccepted(std::uint8_t recVersion, int dataVersion)
{
    return recVersion == dataVersion || (recVersion == 2 && dataVersion == 3);
}

std::string absoluteName(const std::string& name)
{
    char cwd[PATH_MAX];
    if ((!name.empty() && name[0] == '/') || !::getcwd(cwd, sizeof cwd))
        return name;
    return std::string(cwd) + '/' + name;
}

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

} // namespace

EDataFileChanged::EDataFileChanged(const std::string& loadError)
    : std::runtime_error(std::string(DataFileChangedMessage) + (loadError.empty() ? "" : "\r\r" + loadError))
{
}

void ReminderTable::Free::operator()(Storage* storage) const
{
    std::free(storage);
}

ReminderTable::StoragePtr ReminderTable::allocate()
{
    // Records are plain bytes: all zeros is a table of empty ones.
    auto* storage = static_cast<Storage*>(std::calloc(1, sizeof(Storage)));
    if (!storage)
        throw std::bad_alloc();
    return StoragePtr(storage);
}

ReminderTable::ReminderTable() : slots_(allocate()) {}

std::span<char> ReminderTable::readRoom()
{
    if (!read_)
        read_ = allocate();
    return {reinterpret_cast<char*>(read_->data()), sizeof(Storage)};
}

void ReminderTable::takeRead(int count)
{
    assert(read_ && count >= 0 && count <= MaxReminders);
    const auto n = std::size_t(count);
    if (n <= MaxReminders / 2) {
        std::memcpy(slots_->data(), read_->data(), n * RecordSize);
    } else {
        std::memcpy(read_->data() + n, slots_->data() + n, (MaxReminders - n) * RecordSize);
        std::swap(slots_, read_);
    }
    if (!keepSpare_)
        read_.reset();
}

void ReminderTable::keepSpareStorage(bool keep)
{
    keepSpare_ = keep;
    if (!keep)
        read_.reset();
}

bool FileExists(const std::string& name)
{
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

DataFile::DataFile(DataFileHost* host, std::string name) : name(std::move(name)), host_(host) {}

void DataFile::showMessage(const std::string& text)
{
    if (host_)
        host_->ShowMessage(text);
}

void DataFile::endProgram()
{
    if (host_)
        host_->EndProgram();
    std::fflush(nullptr);
    std::_Exit(0);
}

void DataFile::fatal(std::string_view message)
{
    showMessage(std::string(message));
    endProgram();
}

// The file changed behind the program's back: the table takes it as it is now.
void DataFile::reloadChangedFile()
{
    std::string loadError;
    try {
        load();
    } catch (const EInOutError& e) {
        loadError = e.what();
    }
    if (host_)
        host_->TableReloaded();
    throw EDataFileChanged(loadError);
}

void DataFile::load()
{
    // Until the whole file is in, a save must not replace it with what was read.
    seen_ = Seen{};
    seen_.name = absoluteName(name);
    seen_.incomplete = true;
    // Beside the table, which keeps its records until the file has passed the checks.
    const FileRead file = ReadBounded(name, table.readRoom());
    seen_.identity = file.identity;

    const TReminderRec* records = table.readRecords();
    const int whole = int(file.size / RecordSize);
    if (const int dataVersion = DataVersion; dataVersion != 0)
        for (int i = 0; i < whole; ++i)
            if (!versionAccepted(records[i].RecVersion, dataVersion))
                fatal(WrongVersionMessage);
    // The table cannot hold more; loading part of the file would lose the rest at the next save.
    if (whole > MaxReminders)
        fatal(TooManyRecordsMessage);
    // Whole records only: the slot after them keeps its earlier contents.
    table.takeRead(whole);
    recCount = whole;
    seen_.wholeBytes = std::size_t(whole) * RecordSize;
    if (file.readError != 0) {
        errno = file.readError;
        throwErrno();
    }
    if (file.size % RecordSize != 0)
        throw EInOutError(EInOutError::ReadBeyondEnd);
    seen_.incomplete = false;
}

bool DataFile::loadIfPresent()
{
    if (FileExists(name)) {
        load();
        return true;
    }
    seen_ = Seen{};
    seen_.name = absoluteName(name);
    seen_.absent = true;
    return false;
}

// Each run of live slots in one piece, as run(records, count): record by record costs several
// times as much.
template <class Run>
void DataFile::forEachLiveRun(Run&& run) const
{
    for (int slot = 1; slot <= recCount;) {
        const int first = slot;
        while (slot <= recCount && !table[slot].isDeleted())
            ++slot;
        if (slot > first)
            run(table.data() + (first - 1), std::size_t(slot - first));
        ++slot;   // past the deleted one
    }
}

std::string DataFile::liveRecords() const
{
    std::string bytes;
    bytes.reserve(std::size_t(recCount) * RecordSize);
    forEachLiveRun([&](const TReminderRec* records, std::size_t count) {
        bytes.append(reinterpret_cast<const char*>(records), count * RecordSize);
    });
    return bytes;
}

std::string_view DataFile::liveRecords(std::string& copy) const
{
    const std::span<const TReminderRec> used = usedSlots();
    if (std::none_of(used.begin(), used.end(), [](const TReminderRec& r) { return r.isDeleted(); }))
        return {reinterpret_cast<const char*>(used.data()), used.size_bytes()};
    copy = liveRecords();
    return copy;
}

bool DataFile::liveRecordsAre(std::string_view records) const
{
    std::size_t at = 0;
    bool same = true;
    forEachLiveRun([&](const TReminderRec* run, std::size_t count) {
        const std::size_t size = count * RecordSize;
        same = same && records.size() - at >= size && std::memcmp(records.data() + at, run, size) == 0;
        at += size;
    });
    return same && at == records.size();
}

void DataFile::replaceRecords(std::string_view records)
{
    assert(records.size() % RecordSize == 0 && records.size() / RecordSize <= std::size_t(MaxReminders));
    recCount = std::int32_t(records.size() / RecordSize);
    std::memcpy(table.data(), records.data(), records.size());
}

void DataFile::save()
{
    save(0);
}

void DataFile::save(int changedAlone)
{
    const std::string absolute = absoluteName(name);
    const bool seenThisFile = seen_.name == absolute;
    AtomicWriter writer(name);
    const std::optional<FileIdentity> existing = writer.existing();

    // A file that is gone holds nothing a save could destroy; it is simply written anew. One
    // that came where there was none is another program's, a restore or a sync.
    if (seenThisFile && existing
        && (seen_.absent || (seen_.identity && !seen_.identity->unchangedFrom(*existing))))
        reloadChangedFile();
    if (seenThisFile && seen_.incomplete && existing) {
        seen_.keptCopy = absoluteName(keepCopyOf(writer));
        seen_.incomplete = false;
    }
    // A reminder given its identity now is changed by this save too.
    const bool identitiesGiven = AssignIdentities({table.data(), std::size_t(recCount)}) > 0;
    if (identitiesGiven || (changedAlone > 0 && table[changedAlone].isDeleted()))
        changedAlone = 0;
    const std::string keptCopy = seen_.keptCopy;
    if (host_)
        host_->FileAboutToBeReplaced();
    std::string copy;
    const std::string_view records = liveRecords(copy);
    const FileIdentity written = writer.replace(records);
    seen_ = Seen{};
    seen_.name = absolute;
    seen_.identity = written;
    seen_.wholeBytes = records.size();
    seen_.changedAlone = changedAlone;
    // Only now is it true; a save that failed tells its own error, and the next one this.
    if (!keptCopy.empty())
        showMessage("The data file could not be read completely. A copy of it as it was is kept in " + keptCopy
                    + "; the data file itself now holds the reminders the list shows.");
}

std::optional<std::string> DataFile::savedRecords() const
{
    if (seen_.name.empty() || seen_.name != absoluteName(name))
        return std::nullopt;
    if (seen_.absent)
        return FileExists(name) ? std::nullopt : std::optional<std::string>(std::string());
    if (!seen_.identity)
        return std::nullopt;
    try {
        FileContents read = ReadBounded(name, seen_.wholeBytes);
        if (!seen_.identity->unchangedFrom(read.identity) || read.size != seen_.wholeBytes)
            return std::nullopt;
        return std::move(read.bytes);
    } catch (const EInOutError&) {
        return std::nullopt;
    }
}

bool DataFile::create()
{
    if (recCount >= MaxReminders) {
        showMessage(std::string(TableFullMessage));
        return false;
    }
    ++recCount;
    TReminderRec& rec = table[recCount];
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
    curRec = recCount;
    return true;
}

// Saves; when the save fails, undo() takes back the change first.
void DataFile::saveOrUndo(const std::function<void()>& undo, int changedAlone)
{
    try {
        save(changedAlone);
    } catch (const EDataFileChanged&) {
        throw;   // the table holds the file as it is now; its slots are other records'
    } catch (...) {
        undo();
        throw;
    }
}

void DataFile::changeAndSave(int slot, const std::function<void()>& change)
{
    const TReminderRec before = table[slot];
    change();
    saveOrUndo([&] { table[slot] = before; }, before.isDeleted() ? 0 : slot);
}

void DataFile::changeTableAndSave(const std::function<void()>& change)
{
    const std::int32_t count = recCount;
    const std::vector<TReminderRec> before(table.data(), table.data() + count);
    change();
    saveOrUndo([&] {
        std::copy(before.begin(), before.end(), table.data());
        recCount = count;
    });
}

DataFileHostLayer::DataFileHostLayer(DataFile& file) : file_(file), next_(file.host())
{
    file_.setHost(this);
}

DataFileHostLayer::~DataFileHostLayer()
{
    file_.setHost(next_);
}

void DataFileHostLayer::ShowMessage(const std::string& text)
{
    if (next_)
        next_->ShowMessage(text);
}

void DataFileHostLayer::EndProgram()
{
    if (next_)
        next_->EndProgram();
}

void DataFileHostLayer::TableReloaded()
{
    if (next_)
        next_->TableReloaded();
}

void DataFileHostLayer::FileAboutToBeReplaced()
{
    if (next_)
        next_->FileAboutToBeReplaced();
}

} // namespace Common
