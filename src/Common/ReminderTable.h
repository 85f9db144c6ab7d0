// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reminder table and its data file: load, save, create.

#include "Common/FileAccess.h"
#include "Common/Record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Common {

constexpr int MaxReminders = 1000;

// The fixed table of reminders. Slots are numbered 1 to MaxReminders; there is no slot 0.
class ReminderTable {
public:
    ReminderTable();

    TReminderRec& operator[](int slot) { assert(slot >= 1 && slot <= MaxReminders); return (*slots_)[slot - 1]; }
    const TReminderRec& operator[](int slot) const { assert(slot >= 1 && slot <= MaxReminders); return (*slots_)[slot - 1]; }
    // Slot 1 onwards as contiguous records, for bulk moves (sorting, loading).
    TReminderRec* data() { return slots_->data(); }
    const TReminderRec* data() const { return slots_->data(); }

    // Room beside the table for a load to read the file into, one record more than the
    // table holds (to tell a file that is too long), and the records read there.
    std::span<char> readRoom();
    const TReminderRec* readRecords() const { return read_->data(); }
    // The first `count` records read become slots 1..count; the slots after them keep what
    // they held. Moves whichever is smaller, the records or the slots after them, so that a
    // full table is taken over with no copy.
    void takeRead(int count);
    // Whether the storage a load leaves over is kept for the next load to read into (the
    // default: no fresh pages to fault in), or given back at once, so that a program that
    // loads seldom holds one table in memory and not two.
    void keepSpareStorage(bool keep);

private:
    using Storage = std::array<TReminderRec, MaxReminders + 1>;
    struct Free {
        void operator()(Storage* storage) const;
    };
    using StoragePtr = std::unique_ptr<Storage, Free>;
    // Zeroed by the system, so that the pages a small file leaves unused cost no memory.
    static StoragePtr allocate();

    StoragePtr slots_;
    StoragePtr read_;   // made at the first load
    bool keepSpare_ = true;
};

inline constexpr std::string_view DefaultDataFileName = "Quorvdat.Dat";
inline constexpr std::string_view WrongVersionMessage =
    "ERROR: The data file (QUORVDAT.DAT) is the wrong version number!";
inline constexpr std::string_view TooManyRecordsMessage =
    "ERROR: The data file (QUORVDAT.DAT) holds more than 1000 reminders!";
inline constexpr std::string_view TableFullMessage =
    "We have reached the maximum number of records. I can add no more. Sorry.";
inline constexpr std::string_view DataFileChangedMessage =
    "The data file was changed outside Quorvel. Your last change was not saved; the list now "
    "shows the file as it is.";

// A save found the data file changed on disk since this program last read or wrote it: it
// wrote nothing and loaded the file again, so the table's slots are not what they were.
class EDataFileChanged : public std::runtime_error {
public:
    // loadError: why loading the changed file failed in turn, if it did.
    explicit EDataFileChanged(const std::string& loadError);
};

// What the data file needs from the program around it: the plain message box, ending the
// program after a fatal check, and the list rebuilt after a save loaded a changed file. The UI
// provides one; tests record the calls.
class DataFileHost {
public:
    virtual ~DataFileHost() = default;
    virtual void ShowMessage(const std::string& text) = 0;   // UTF-8: it may name a file
    virtual void EndProgram() = 0;                           // must not return
    virtual void TableReloaded() = 0;                        // the table now holds the file as it is
    // A save is about to replace the file, which it found as last read or written: what
    // DataFile::savedRecords() gives is still there to keep.
    virtual void FileAboutToBeReplaced() {}
};

// True when a file of that name exists (any kind of file, so a directory in its place gets
// the open error rather than silently counting as no data).
bool FileExists(const std::string& name);

// The table and its data file: the reminders, the file's name, what was last seen of the file
// on disk, and whether the last load read all of it.
class DataFile {
public:
    // Without a host nothing is shown, and a fatal check ends the process with code 0.
    explicit DataFile(DataFileHost* host = nullptr, std::string name = std::string(DefaultDataFileName));
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    ReminderTable table;
    std::int32_t recCount = 0;   // slots 1..recCount hold records, live or marked deleted
    std::int32_t curRec = 0;     // the slot the open dialog works on
    std::string name;            // relative to the current directory at each load and save

    DataFileHost* host() const { return host_; }
    void setHost(DataFileHost* host) { host_ = host; }
    // Ends the program through the host, as a fatal check does.
    [[noreturn]] void endProgram();

    // Slots 1..recCount, live or marked deleted.
    std::span<const TReminderRec> usedSlots() const { return {table.data(), std::size_t(recCount)}; }

    // Replaces slots 1..N with the N records of the file. Throws EInOutError, "File access
    // denied" for anything but a regular file (a FIFO, a device) before opening it; when the
    // file holds a record of the wrong version, or more than MaxReminders records, shows the
    // message and ends the program without writing anything.
    void load();

    // Loads the file when it exists. Otherwise remembers that there was none, so that a file
    // appearing before the next save counts as changed on disk. True when it loaded.
    bool loadIfPresent();

    // Rewrites the file from the live slots, all or nothing, after giving each live reminder
    // that lacks one its identity (ReminderIdentity.h): the records go to a temporary file
    // beside it, which replaces the file only once it is completely on disk. Only a regular
    // file is ever replaced. When the file changed on disk since this object last read or
    // wrote it, writes nothing, loads it again and throws EDataFileChanged. The first save
    // after a load that did not read the whole file first keeps a copy of the file as it is
    // ("Quorvdat.Dat.damaged", or .damaged.1, .2 ... when taken) and, once the save has
    // succeeded, says where; when no copy can be made, it throws and the file stays. A file
    // that appeared since a look found none counts as changed. Temporary files left by a save
    // that was killed are removed.
    void save();

    // The records this object last read from the file or wrote to it, read from the file
    // now, when it is still as it was then (an empty file when there was none; of a file
    // that did not load completely, the whole records the load took); nothing when it is
    // another file or has changed, or cannot be read.
    std::optional<std::string> savedRecords() const;

    // A new record with default values in slot recCount + 1, made current. False (after the
    // table-full message) when the table already holds MaxReminders records.
    bool create();

    // The live slots as whole records, in slot order: what the file holds after a save.
    std::string liveRecords() const;
    // The same without a copy where no used slot is marked deleted (the table's own bytes, good
    // until it changes); otherwise copied into `copy`.
    std::string_view liveRecords(std::string& copy) const;
    // Whether liveRecords() would give `records`, without making a copy of the table.
    bool liveRecordsAre(std::string_view records) const;
    // Slots 1..N become the N whole records of `records`, as liveRecords gives them.
    void replaceRecords(std::string_view records);

    // Changes slot `slot`, then saves. When the save fails, the slot gets its old record back
    // before the error goes on, so that no change the file lacks stays behind in the table: a
    // later save would write it unasked, or drop a reminder the user still sees.
    void changeAndSave(int slot, const std::function<void()>& change);

    // The same for a change that may touch any slot and add records after recCount (an
    // import): when the save fails, every slot and recCount are as they were.
    void changeTableAndSave(const std::function<void()>& change);

    // The slot whose record alone the last save changed: a changeAndSave of a record live
    // before and after it, no other reminder given its identity. The file then differs from
    // the one it replaced in that record only, as long as the table held that file's records
    // when the change began. 0 after any other save, or a load.
    int slotChangedAlone() const { return seen_.changedAlone; }

private:
    // What was last seen of the file: a save may only replace the file it read or wrote, and
    // must know whether the table holds all of that file.
    struct Seen {
        std::string name;                      // the file's name made absolute; empty: nothing seen
        std::optional<FileIdentity> identity;  // the file as last read or written
        bool incomplete = false;               // the last load did not read the whole file
        bool absent = false;                   // the last look found no file
        std::size_t wholeBytes = 0;            // the whole records last read or written
        std::string keptCopy;                  // a copy made for a save that has not succeeded yet
        int changedAlone = 0;                  // see slotChangedAlone()
    };

    template <class Run>
    void forEachLiveRun(Run&& run) const;
    [[noreturn]] void fatal(std::string_view message);
    void showMessage(const std::string& text);
    [[noreturn]] void reloadChangedFile();
    // Saves as save() does; `changedAlone`: the slot a changeAndSave changed, its record live
    // before the change.
    void save(int changedAlone);
    void saveOrUndo(const std::function<void()>& undo, int changedAlone = 0);

    DataFileHost* host_;
    Seen seen_;
};

// The program's one data file, which the names below stand for.
extern DataFile ProgramData;

extern ReminderTable& Reminders;
extern std::int32_t& RecCount;      // slots 1..RecCount hold records, live or marked deleted
extern std::int32_t& CurRec;        // the slot the open dialog works on
extern std::string& DataFileName;   // "Quorvdat.Dat", relative to the current directory

inline std::span<const TReminderRec> UsedSlots() { return ProgramData.usedSlots(); }
inline void LoadReminders() { ProgramData.load(); }
inline bool LoadRemindersIfPresent() { return ProgramData.loadIfPresent(); }
inline void SaveReminders() { ProgramData.save(); }
inline bool CreateReminder() { return ProgramData.create(); }
inline void ChangeAndSave(int slot, const std::function<void()>& change) { ProgramData.changeAndSave(slot, change); }
inline void ChangeTableAndSave(const std::function<void()>& change) { ProgramData.changeTableAndSave(change); }

// Puts `host` in the program's data file for the life of this object, passing on to the host it
// had whatever it does not take itself: a layer adds its own step to a call by overriding it
// and calling next().
class DataFileHostLayer : public DataFileHost {
public:
    explicit DataFileHostLayer(DataFile& file = ProgramData);
    ~DataFileHostLayer() override;
    DataFileHostLayer(const DataFileHostLayer&) = delete;
    DataFileHostLayer& operator=(const DataFileHostLayer&) = delete;

    void ShowMessage(const std::string& text) override;
    void EndProgram() override;
    void TableReloaded() override;
    void FileAboutToBeReplaced() override;

protected:
    // The host below; nothing when there was none.
    DataFileHost* next() const { return next_; }

private:
    DataFile& file_;
    DataFileHost* next_;
};

} // namespace Common
