// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RecordFixtures.h"

#include "Common/DateText.h"
#include "Common/Errors.h"
#include "Common/DataVersion.h"
#include "Common/ReminderIdentity.h"
#include "Common/ReminderTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

using namespace Common;
using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// Exercises loading, saving and creating reminders on a DataFile that belongs to the running test.
// Errors arrive in two ways: those that end the program are recorded as a message and thrown as
// this type, while file errors come as EInOutError, which loadError turns into text. Slots count
// from 1, whereas vectors read back from disk count from 0. The accepted record versions depend on
// the shared Common::DataVersion, so the fixture resets it around every test.
struct ProgramEnded {};

class ReminderTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Zero switches the version check off, so a test that wants it must set a data version
        // itself before loading.
        Common::DataVersion = 0;
    }
    void TearDown() override
    {
        Common::DataVersion = 0;
        SetTodayForTesting(std::nullopt);
    }

    static std::vector<TReminderRec> records(int n)
    {
        // Numbering the texts from 1 makes each record name the slot it starts in, so a moved or
        // missing record is easy to spot.
        std::vector<TReminderRec> out;
        for (int i = 1; i <= n; ++i)
            out.push_back(MakeRecord({.text = "Reminder " + std::to_string(i)}));
        return out;
    }

    ScratchDirectory dir_;
    DataFile file_;
    // Must come after file_, which it is built on, and before messages_, which refers into it:
    // members are initialised in the order they are declared.
    RecordingHost<ProgramEnded> host_{file_};
    std::vector<std::string>& messages_ = host_.messages;
};

std::string loadError(DataFile& file)
{
    // An empty result means the load succeeded. ProgramEnded is not caught here and passes on to
    // the caller.
    try {
        file.load();
    } catch (const EInOutError& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST_F(ReminderTableTest, LoadsRecordsInFileOrder)
{
    // An empty file is a valid one with no records.
    WriteFile(file_.name, "");
    file_.load();
    EXPECT_EQ(file_.recCount, 0);

    WriteDataFile(records(3), file_);
    file_.load();
    ASSERT_EQ(file_.recCount, 3);
    EXPECT_EQ(file_.table[1].ReminderText.str(), "Reminder 1");
    EXPECT_EQ(file_.table[3].ReminderText.str(), "Reminder 3");
}

TEST_F(ReminderTableTest, SaveLeavesDeletedSlotsOutAndLoadCompacts)
{
    FillTable(records(5), file_);
    file_.table[3].Deleted = 1;
    // Saving filters what goes to disk but leaves the table alone, so slot numbers held elsewhere
    // stay valid. The gap closes on the next load, when "Reminder 4" moves from slot 4 to slot 3.
    file_.save();
    EXPECT_EQ(file_.recCount, 5);
    EXPECT_TRUE(file_.table[3].isDeleted());
    const auto onDisk = ReadDataFile(file_);
    ASSERT_EQ(onDisk.size(), 4u);
    EXPECT_EQ(onDisk[2].ReminderText.str(), "Reminder 4");

    file_.load();
    ASSERT_EQ(file_.recCount, 4);
    EXPECT_EQ(file_.table[3].ReminderText.str(), "Reminder 4");
    EXPECT_EQ(file_.table[4].ReminderText.str(), "Reminder 5");
}

TEST_F(ReminderTableTest, LiveRecordsLeaveDeletedSlotsOutAndCompareInPlace)
{
    FillTable(records(6), file_);
    // Leaves slots 2, 5 and 6 live, so the comparison has to step over a gap at the start and
    // another in the middle.
    for (int slot : {1, 3, 4})
        file_.table[slot].Deleted = 1;
    const std::string live = file_.liveRecords();
    EXPECT_EQ(live, RecordBytes({file_.table[2], file_.table[5], file_.table[6]}));
    EXPECT_TRUE(file_.liveRecordsAre(live));
    std::string changed = live;
    // Flips one bit in the third live record, keeping the size equal so that only the content can
    // give it away.
    changed[2 * RecordSize + 10] ^= 1;
    // Besides the changed bit, these are one record too few, one too many, and nothing at all.
    for (const std::string& other : {changed, live.substr(RecordSize), live + live.substr(0, RecordSize), std::string()})
        EXPECT_FALSE(file_.liveRecordsAre(other)) << other.size();
}

TEST_F(ReminderTableTest, SaveWritesEveryByteOfALiveRecord)
{
    auto rec = MakeRecord({.text = "Bytes", .notes = "a\r\nb"});
    rec.ReminderText.chars[40] = 0x5A;   // meaningless bytes go out as they are in memory
    SetIdentity(rec, 0x0102030405);
    // The second record has 2 in its deleted byte. Any non-zero value counts as deleted, so just
    // the first record reaches the file.
    FillTable({rec, MakeRecord({.deleted = 2})}, file_);
    file_.save();
    EXPECT_EQ(ReadFile(file_.name), RecordBytes({rec}));
}

TEST_F(ReminderTableTest, AllDeletedOrEmptyTableSavesAnEmptyFile)
{
    FillTable({MakeRecord({.deleted = 1})}, file_);
    // With nothing to write, the save must still leave a file of zero bytes instead of skipping
    // the write.
    file_.save();
    EXPECT_TRUE(fs::exists(file_.name));
    EXPECT_EQ(fs::file_size(file_.name), 0u);
}

TEST_F(ReminderTableTest, VersionRule)
{
    // Version 2 passes under data version 3 and is written back unchanged.
    WriteDataFile({MakeRecord({.version = 2}), MakeRecord({.version = 3})}, file_);
    Common::DataVersion = 3;
    file_.load();
    ASSERT_EQ(file_.recCount, 2);
    file_.save();
    EXPECT_EQ(ReadDataFile(file_)[0].RecVersion, 2);
    EXPECT_TRUE(messages_.empty());

    // Before the data version is known (start-up, the command-line check) nothing is rejected.
    WriteDataFile({MakeRecord({}), MakeRecord({.version = 1})}, file_);
    Common::DataVersion = 0;
    file_.load();
    EXPECT_EQ(file_.recCount, 2);

    // Under data version 3 these lie just outside the accepted 2 and 3, plus zero. The bad record
    // comes second, so a check of the first record alone would miss it.
    for (std::uint8_t bad : {0, 1, 4}) {
        messages_.clear();
        WriteDataFile({MakeRecord({}), MakeRecord({.version = bad})}, file_);
        Common::DataVersion = 3;
        EXPECT_THROW(file_.load(), ProgramEnded) << int(bad);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], "ERROR: The data file (QUORVDAT.DAT) is the wrong version number!");
    }
    EXPECT_EQ(ReadDataFile(file_)[1].RecVersion, 4);   // the file is left as it was
}

TEST_F(ReminderTableTest, PartialLastRecordLoadsTheWholeOnesThenFails)
{
    // The whole records fill the table exactly, so the error comes from the 100 stray bytes and
    // not from the limit. What was read before them is kept.
    WriteFile(file_.name, RecordBytes(records(1000)) + std::string(100, 'z'));
    EXPECT_EQ(loadError(file_), "Read beyond end of file");
    EXPECT_EQ(file_.recCount, 1000);
    EXPECT_EQ(file_.table[1000].ReminderText.str(), "Reminder 1000");
}

TEST_F(ReminderTableTest, MoreThanTheTableHoldsEndsTheProgramWithoutWriting)
{
    // One record over the limit of 1000.
    WriteDataFile(records(1001), file_);
    const std::string before = ReadFile(file_.name);
    EXPECT_THROW(file_.load(), ProgramEnded);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "ERROR: The data file (QUORVDAT.DAT) holds more than 1000 reminders!");
    EXPECT_LE(file_.recCount, MaxReminders);
    EXPECT_EQ(ReadFile(file_.name), before);
}

TEST_F(ReminderTableTest, ALoadTakesOnlyWholeRecordsThatPassedTheChecks)
{
    // Over a full table: a long file is taken over where it was read, a short one copied in.
    std::vector<TReminderRec> withBadVersion = records(600);
    // Vector index 299 is slot 300, so 299 good records come before the bad one.
    withBadVersion[299].RecVersion = 1;
    struct Case {
        const char* name;
        std::string file;
        bool ends;     // the program ends, the table as it was
        int loaded;    // otherwise the records taken, the rest of the slots as they were
    };
    const Case cases[] = {
        {"600 records and a damaged tail", RecordBytes(records(600)) + std::string(100, 'z'), false, 600},
        {"2 records and a damaged tail", RecordBytes(records(2)) + std::string(100, 'z'), false, 2},
        {"a wrong version in the middle", RecordBytes(withBadVersion), true, 0},
        {"1001 records", RecordBytes(records(1001)), true, 0},
    };
    std::vector<TReminderRec> inMemory;
    for (int i = 1; i <= MaxReminders; ++i)
        inMemory.push_back(MakeRecord({.text = "In memory " + std::to_string(i)}));
    const std::string inMemoryBytes = RecordBytes(inMemory);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Common::DataVersion = 3;
        // Starts every case from a full table of recognisable records, so any slot the load
        // touched without need shows up.
        FillTable(inMemory, file_);
        WriteFile(file_.name, c.file);
        if (c.ends) {
            EXPECT_THROW(file_.load(), ProgramEnded);
            EXPECT_EQ(file_.recCount, MaxReminders);
            // A load that ends the program must not have replaced even the good records that came
            // before the problem.
            EXPECT_EQ(std::memcmp(file_.table.data(), inMemoryBytes.data(), inMemoryBytes.size()), 0);
        } else {
            EXPECT_EQ(loadError(file_), "Read beyond end of file");
            const std::size_t taken = std::size_t(c.loaded) * RecordSize;
            EXPECT_EQ(file_.recCount, c.loaded);
            EXPECT_EQ(std::memcmp(file_.table.data(), c.file.data(), taken), 0);
            // After 600 records are taken, slots 601 to 1000 must still hold their "In memory"
            // records byte for byte.
            EXPECT_EQ(std::memcmp(&file_.table[c.loaded + 1], inMemoryBytes.data() + taken,
                                  inMemoryBytes.size() - taken), 0);
        }
    }
}

TEST_F(ReminderTableTest, OpenFailuresLeaveTheTableAlone)
{
    FillTable(records(2), file_);
    // No data file has been written yet, so opening it fails before the table is touched.
    EXPECT_EQ(loadError(file_), "File not found");
    EXPECT_EQ(file_.recCount, 2);

    // A directory under the data file's name gives a different failure, again with the table kept.
    fs::create_directory(file_.name);
    EXPECT_EQ(loadError(file_), "File access denied");
    EXPECT_EQ(file_.recCount, 2);
}

TEST_F(ReminderTableTest, ReadOnlyDataFileIsNotReplaced)
{
    WriteDataFile(records(2), file_);
    const std::string before = ReadFile(file_.name);
    // Renaming a new file over this one would need write permission on the directory alone, so the
    // save has to respect the file's own mode.
    fs::permissions(file_.name, fs::perms::owner_read | fs::perms::group_read);
    FillTable(records(3), file_);
    try {
        file_.save();
        FAIL() << "saved over a read-only file";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "File access denied");
    }
    EXPECT_EQ(ReadFile(file_.name), before);
    EXPECT_EQ(fs::status(file_.name).permissions(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);  // no temp file left
}

TEST_F(ReminderTableTest, SaveKeepsPermissionsAndSymbolicLinks)
{
    fs::create_directory("real");
    WriteFile("real/data.bin", "");
    fs::permissions("real/data.bin", fs::perms::owner_read | fs::perms::owner_write);
    // The link's target is relative to the folder the link is in.
    fs::create_symlink("real/data.bin", file_.name);
    FillTable(records(2), file_);
    file_.save();
    // Moving a new file onto the link's name would turn the link into a plain file and leave the
    // real data stale.
    EXPECT_TRUE(fs::is_symlink(file_.name));
    EXPECT_EQ(fs::file_size("real/data.bin"), 2 * RecordSize);
    EXPECT_EQ(fs::status("real/data.bin").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // One entry means that no temporary file stayed behind beside the real one.
    EXPECT_EQ(std::distance(fs::directory_iterator("real"), fs::directory_iterator()), 1);
}

TEST_F(ReminderTableTest, SaveIntoAMissingDirectoryFailsAndWritesNothing)
{
    file_.name = "missing/Quorvdat.Dat";
    FillTable(records(1), file_);
    EXPECT_THROW(file_.save(), EInOutError);
    EXPECT_FALSE(fs::exists("missing"));
}

TEST_F(ReminderTableTest, CreateReminderFillsTheDefaults)
{
    SetTodayForTesting(MakeDate(2025, 1, 5));
    // Still 0, as after a start-up that failed: the new record gets the program's own version.
    Common::DataVersion = 0;
    FillTable(records(1), file_);
    // Slot 2 lies beyond the record count but still holds old bytes, as after a shrinking table.
    // The new record must not inherit them.
    file_.table[2].Notes = "leftover";
    file_.table[2].WeekDays[3] = 1;
    ASSERT_TRUE(file_.create());
    EXPECT_EQ(file_.recCount, 2);
    EXPECT_EQ(file_.curRec, 2);
    const TReminderRec& r = file_.table[2];
    EXPECT_EQ(r.Deleted, 0);
    EXPECT_EQ(r.RecVersion, 3);
    EXPECT_EQ(r.ReminderText.str(), "Enter new text here");
    EXPECT_EQ(r.ReminderType, rtEventReminder);
    EXPECT_EQ(r.StartDate.str(), "01/05/2025");
    EXPECT_EQ(r.EndDate.str(), "12/31/9999");
    EXPECT_EQ(r.Frequency, frOneTime);
    EXPECT_EQ(r.FreqInt, 1);
    EXPECT_EQ(r.NoticeDays, 0);
    EXPECT_EQ(r.Notes.len, 0);
    for (int i = 1; i <= 7; ++i)
        EXPECT_FALSE(r.WeekDays.isOn(i));
    for (int d = 1; d <= 31; ++d)
        EXPECT_FALSE(r.MonthDays.isOn(d));
    EXPECT_FALSE(fs::exists(file_.name));   // not saved until the add form stores it
}

TEST_F(ReminderTableTest, FullTableRefusesANewReminder)
{
    FillTable(records(999), file_);
    file_.curRec = 7;
    EXPECT_TRUE(file_.create());
    EXPECT_EQ(file_.recCount, 1000);
    // The successful create moved curRec to the new slot. Setting it back to 7 shows that a
    // refused one leaves the selection alone.
    file_.curRec = 7;
    EXPECT_FALSE(file_.create());
    EXPECT_EQ(file_.recCount, 1000);
    EXPECT_EQ(file_.curRec, 7);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "We have reached the maximum number of records. I can add no more. Sorry.");
}
