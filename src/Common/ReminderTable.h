// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reminder table and its data file: load, save, create.

#include "Common/Record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Common {

constexpr int MaxReminders = 1000;

// The fixed table of reminders. Slots are numbered 1 to MaxReminders; there is no slot 0.
class ReminderTable {
public:
    TReminderRec& operator[](int slot) { assert(slot >= 1 && slot <= MaxReminders); return slots_[slot - 1]; }
    const TReminderRec& operator[](int slot) const { assert(slot >= 1 && slot <= MaxReminders); return slots_[slot - 1]; }
    // Slot 1 onwards as contiguous records, for bulk moves (sorting, loading).
    TReminderRec* data() { return slots_.data(); }
    const TReminderRec* data() const { return slots_.data(); }

private:
    std::array<TReminderRec, MaxReminders> slots_{};
};

extern ReminderTable Reminders;
extern std::int32_t RecCount;       // slots 1..RecCount hold records, live or marked deleted
extern std::int32_t CurRec;         // the slot the open dialog works on
extern std::string DataFileName;    // "Quorvdat.Dat", relative to the current directory

// Slots 1..RecCount, live or marked deleted.
inline std::span<const TReminderRec> UsedSlots() { return {Reminders.data(), std::size_t(RecCount)}; }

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

// What the table needs from the program around it: the plain message box, and ending the
// program after a fatal data-file check. The UI fills these in; tests record them.
struct HostHooks {
    std::function<void(const std::string&)> showMessage;   // UTF-8: it may name a file
    std::function<void()> endProgram;   // must not return; the default ends the process with code 0
    std::function<void()> tableReloaded;   // a save has loaded the changed file: rebuild the list
};
HostHooks& Host();

// True when a file of that name exists (any kind of file, so a directory in its place gets
// the open error rather than silently counting as no data).
bool FileExists(const std::string& name);

// Replaces slots 1..N with the N records of the data file. Throws EInOutError, "File access
// denied" for anything but a regular file (a FIFO, a device) before opening it; when the file
// holds a record of the wrong version, or more than MaxReminders records, shows the message
// and ends the program without writing anything.
void LoadReminders();

// Rewrites the data file from the live slots, all or nothing: the records go to a temporary
// file beside it, which replaces the data file only once it is completely on disk. Only a
// regular file is ever replaced. When the file changed on disk since this program last read
// or wrote it, writes nothing, loads it again and throws EDataFileChanged. The first save
// after a load that did not read the whole file first keeps a copy of the file as it is
// ("Quorvdat.Dat.damaged", or .damaged.1, .2 ... when taken) and says where; when no copy can
// be made, it throws and the file stays. Temporary files left by a save that was killed are
// removed.
void SaveReminders();

// A new record with default values in slot RecCount + 1, made current. False (after the
// table-full message) when the table already holds MaxReminders records.
bool CreateReminder();

// Changes slot `slot`, then saves. When the save fails, the slot gets its old record back
// before the error goes on, so that no change the file lacks stays behind in the table: a
// later save would write it unasked, or drop a reminder the user still sees.
void ChangeAndSave(int slot, const std::function<void()>& change);

// The same for a change that may touch any slot and add records after RecCount (an import):
// when the save fails, every slot and RecCount are as they were.
void ChangeTableAndSave(const std::function<void()>& change);

} // namespace Common
