// SPDX-License-Identifier: GPL-3.0-or-later
// What a save may replace: only the regular file this program last read or wrote, never one
// changed by someone else since, never a FIFO or a device, never a file the table holds only
// part of without a copy of it first; and the temporary files a killed save left behind.

#include "support/RecordFixtures.h"

#include "Common/DataVersion.h"
#include "Common/Errors.h"
#include "Common/ReminderTable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Common;
using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

struct ProgramEnded {};

class DataFileGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataVersion = 0;
    }

    static std::vector<TReminderRec> records(const std::string& prefix, int n)
    {
        std::vector<TReminderRec> out;
        for (int i = 1; i <= n; ++i)
            out.push_back(MakeRecord({.text = prefix + " " + std::to_string(i)}));
        return out;
    }
    static std::set<std::string> entries()
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator("."))
            names.insert(e.path().filename().string());
        return names;
    }
    std::string saveError()
    {
        try {
            file_.save();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    ScratchDirectory dir_;
    DataFile file_;
    RecordingHost<ProgramEnded> host_{file_};
    std::vector<std::string>& messages_ = host_.messages;
    int& reloads_ = host_.reloads;
};

void setModificationTime(const char* name, struct timespec when)
{
    const struct timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, name, times, 0), 0);
}

struct timespec modificationTime(const char* name)
{
    struct stat st;
    ::stat(name, &st);
    return st.st_mtim;
}

} // namespace

TEST_F(DataFileGuardTest, FileChangedOnDiskIsNotReplacedAndIsLoadedAsItIs)
{
    const std::string theirs = RecordBytes(records("Theirs", 2));
    struct Case {
        const char* name;
        std::function<void(struct timespec loaded)> change;   // what the other program does
    };
    const Case cases[] = {
        // Same size, and only a nanosecond later.
        {"rewritten in place",
         [&](struct timespec loaded) {
             WriteFile(file_.name, theirs);
             loaded.tv_nsec = (loaded.tv_nsec + 1) % 1000000000;
             setModificationTime(DefaultDataFileName.data(), loaded);
         }},
        // Same size and time: only the file itself is another.
        {"restored from a backup",
         [&](struct timespec loaded) {
             WriteFile("backup", theirs);
             setModificationTime("backup", loaded);
             fs::rename("backup", file_.name);
         }},
        {"grown by a sync tool",
         [&](struct timespec loaded) {
             WriteFile(file_.name, theirs + RecordBytes(records("More", 1)));
             setModificationTime(DefaultDataFileName.data(), loaded);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDataFile(records("Ours", 2), file_);
        file_.load();
        c.change(modificationTime(DefaultDataFileName.data()));
        const std::string onDisk = ReadFile(file_.name);
        file_.table[1].ReminderText = "Our change";
        reloads_ = 0;

        EXPECT_THROW(file_.save(), EDataFileChanged);
        EXPECT_EQ(ReadFile(file_.name), onDisk);
        // The table is the file as it is now, and the list has been told.
        EXPECT_EQ(reloads_, 1);
        ASSERT_EQ(file_.recCount * RecordSize, onDisk.size());
        EXPECT_EQ(std::memcmp(file_.table.data(), onDisk.data(), onDisk.size()), 0);
        EXPECT_EQ(entries(), std::set<std::string>{"Quorvdat.Dat"});

        // From there on the program works on their file.
        file_.table[1].ReminderText = "Our next change";
        file_.save();
        EXPECT_EQ(ReadDataFile(file_)[0].ReminderText.view(), "Our next change");
    }
    EXPECT_EQ(std::string(EDataFileChanged("").what()),
              "The data file was changed outside Quorvel. Your last change was not saved; the list now shows "
              "the file as it is.");
}

TEST_F(DataFileGuardTest, OnlyARegularFileIsReadOrReplaced)
{
    struct Case {
        const char* name;
        std::function<bool()> make;   // false: cannot be made here
        mode_t type;
    };
    const Case cases[] = {
        {"FIFO", [] { return ::mkfifo("Quorvdat.Dat", 0644) == 0; }, S_IFIFO},
        {"socket",
         [] {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strcpy(address.sun_path, "Quorvdat.Dat");
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);   // the socket file stays
             return bound;
         },
         S_IFSOCK},
        // A link to a device of its own (mknod needs root), so a save that replaced it harms nothing.
        {"link to a device",
         [] {
             return ::mknod("device", S_IFCHR | 0666, ::makedev(1, 3)) == 0
                 && ::symlink("device", "Quorvdat.Dat") == 0;
         },
         S_IFCHR},
    };
    const auto inMemory = records("In memory", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        if (!c.make()) {
            std::cout << "[  SKIPPED ] " << c.name << ": cannot be made here\n";
            continue;
        }
        FillTable(inMemory, file_);
        try {
            file_.load();   // a FIFO opened for reading would wait here for a writer, for ever
            ADD_FAILURE() << "loaded";
        } catch (const EInOutError& e) {
            EXPECT_STREQ(e.what(), "File access denied");
        }
        EXPECT_EQ(file_.recCount, 2);
        EXPECT_EQ(saveError(), "File access denied");
        struct stat st;
        ASSERT_EQ(::stat("Quorvdat.Dat", &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << "replaced by the save";
    }
}

TEST_F(DataFileGuardTest, FirstSaveAfterAnIncompleteLoadKeepsACopyOfTheFile)
{
    const std::string damaged = RecordBytes(records("Saved", 2)) + std::string(100, 'x');
    WriteFile(file_.name, damaged);
    WriteFile("Quorvdat.Dat.damaged", "an earlier copy");
    EXPECT_THROW(file_.load(), EInOutError);
    ASSERT_EQ(file_.recCount, 2);
    ASSERT_TRUE(file_.create());
    file_.save();

    EXPECT_EQ(ReadFile("Quorvdat.Dat.damaged"), "an earlier copy");
    EXPECT_EQ(ReadFile("Quorvdat.Dat.damaged.1"), damaged);
    EXPECT_EQ(ReadDataFile(file_).size(), 3u);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "The data file could not be read completely. A copy of it as it was is kept in "
                                + (dir_.path() / "Quorvdat.Dat.damaged.1").string()
                                + "; the data file itself now holds the reminders the list shows.");

    // Once, not at every save.
    file_.save();
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(entries(), (std::set<std::string>{"Quorvdat.Dat", "Quorvdat.Dat.damaged", "Quorvdat.Dat.damaged.1"}));
}

TEST_F(DataFileGuardTest, SaveRemovesOnlyItsOwnLeftoverTemporaryFiles)
{
    WriteDataFile(records("Saved", 1), file_);
    const std::set<std::string> others = {
        "Quorvdat.Dat.backup",                   // a user's own copy
        "Quorvdat.Dat.quorvel-save-AbC123",      // not hidden: not ours
        ".Quorvdat.Dat.quorvel-save-AbC12",      // too short
        ".Quorvdat.Dat.quorvel-save-AbC1234",    // too long
        ".Quorvdat.Dat.quorvel-save-AbC12-",     // not a name mkstemp makes
        ".Other.Dat.quorvel-save-AbC123",        // another file's
    };
    for (const std::string& name : others)
        WriteFile(name, "keep");
    fs::create_directory(".Quorvdat.Dat.quorvel-save-Dir123");
    fs::create_symlink("Quorvdat.Dat.backup", ".Quorvdat.Dat.quorvel-save-Lnk123");
    fs::create_directory("sub");
    WriteFile("sub/.Quorvdat.Dat.quorvel-save-Sub123", "elsewhere");
    WriteFile(".Quorvdat.Dat.quorvel-save-Xy7Q2a", std::string(384, 'l'));
    WriteFile(".Quorvdat.Dat.quorvel-save-000000", "");

    FillTable(records("New", 2), file_);
    file_.save();

    std::set<std::string> expected = others;
    expected.insert({"Quorvdat.Dat", ".Quorvdat.Dat.quorvel-save-Dir123", ".Quorvdat.Dat.quorvel-save-Lnk123", "sub"});
    EXPECT_EQ(entries(), expected);
    EXPECT_TRUE(fs::exists("sub/.Quorvdat.Dat.quorvel-save-Sub123"));
    EXPECT_EQ(ReadDataFile(file_).size(), 2u);
}

TEST(DataFileAppearing, AFileThatCameWhereThereWasNoneIsAChangeOnDisk)
{
    ScratchDirectory dir;
    DataFile file;
    RecordingHost<ProgramEnded> host(file);
    ASSERT_FALSE(file.loadIfPresent());
    ASSERT_TRUE(file.create());
    // A backup is restored, or a sync tool brings the file, while the program is open.
    const std::string restored = RecordBytes({MakeRecord({.text = "Restored 1"}), MakeRecord({.text = "Restored 2"})});
    WriteFile("Quorvdat.Dat", restored);

    EXPECT_THROW(file.save(), EDataFileChanged);
    EXPECT_EQ(ReadFile("Quorvdat.Dat"), restored);
    EXPECT_EQ(host.reloads, 1);
    ASSERT_EQ(file.recCount, 2);
    EXPECT_EQ(file.table[2].ReminderText.view(), "Restored 2");

    // Where the file stays away, the save simply makes it; one removed after a load is made anew.
    ScratchDirectory other;
    DataFile fresh;
    ASSERT_FALSE(fresh.loadIfPresent());
    ASSERT_TRUE(fresh.create());
    fresh.save();
    ASSERT_TRUE(fs::remove("Quorvdat.Dat"));
    fresh.save();
    EXPECT_EQ(ReadFile("Quorvdat.Dat").size(), RecordSize);
}
