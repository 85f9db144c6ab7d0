// SPDX-License-Identifier: GPL-3.0-or-later
// What the calendar commands of the command line may do to the data file: never write a
// calendar over it or its lock, never rewrite a file of another data version, never save over
// a file that appeared while they worked.

#include "support/RecordFixtures.h"

#include "Common/DataVersion.h"
#include "Common/ImportIntoTable.h"
#include "Common/ReminderTable.h"
#include "Quorvdat/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

using namespace Common;
using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// Runs the calendar export and import against data files prepared in a scratch directory and
// compares the files' bytes before and after. The first two tests go through the fixture's run,
// which captures the exit code and the error text. The last one calls ImportCalendarFile directly,
// because it has to place a data file between the load and the import.
const std::string OneEvent = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                             "DTSTART;VALUE=DATE:20250704\r\nSUMMARY:Picnic\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
constexpr const char* LockFile = ".Quorvdat.Dat.lock";

class CalendarCommandDataFile : public ::testing::Test {
protected:
    // DataVersion is shared by the whole program, so it is reset on both sides of a test and no
    // value leaks into the next.
    void SetUp() override { DataVersion = 0; }
    void TearDown() override { DataVersion = 0; }

    // Empties both streams first, because the tests call it repeatedly and compare the whole error
    // text. A command that returns no exit code yields -1, which matches neither 0 nor 1.
    int run(const char* option, const std::string& file)
    {
        const char* argv[] = {"quorvel", option, file.c_str()};
        out_.str({});
        err_.str({});
        return Quorvdat::RunCalendarCommand(3, argv, out_, err_, LockFile, [] { return true; }).value_or(-1);
    }

    ScratchDirectory dir_;
    FreshProgramData programData_;
    std::ostringstream out_, err_;
};

} // namespace

TEST_F(CalendarCommandDataFile, TheDataFileAndItsLockAreNoCalendarByAnyName)
{
    const std::string saved = RecordBytes({MakeRecord({.text = "Keep me"})});
    WriteFile(DataFileName, saved);
    WriteFile(LockFile, "4242\nquorvel\nhost\n");
    fs::create_directory("sub");
    // A symlink's target is resolved from the link's own directory, hence the "../". The hard link
    // below has no target to resolve: it is the same file under a second name, so comparing
    // resolved paths would not find it.
    fs::create_symlink("../Quorvdat.Dat", "sub/link.ics");
    fs::create_hard_link("Quorvdat.Dat", "hard.ics");
    fs::create_symlink(LockFile, "lock.ics");
    const std::string dataFile = "is Quorvel's data file; choose another file\n";
    const std::string lock = "is the lock file of Quorvel's data file; choose another file\n";
    const std::pair<std::string, std::string> cases[] = {
        {"Quorvdat.Dat", dataFile},
        {"./Quorvdat.Dat", dataFile},
        {(dir_.path() / "Quorvdat.Dat").string(), dataFile},
        {"sub/link.ics", dataFile},
        {"hard.ics", dataFile},
        {LockFile, lock},
        {"lock.ics", lock},
    };
    for (const char* option : {"--export-ics", "--import-ics"}) {
        for (const auto& [file, message] : cases) {
            SCOPED_TRACE(std::string(option) + " " + file);
            EXPECT_EQ(run(option, file), 1);
            EXPECT_EQ(err_.str(), "quorvel: " + file + " " + message);
            EXPECT_EQ(ReadFile(DataFileName), saved);
            EXPECT_EQ(ReadFile(LockFile), "4242\nquorvel\nhost\n");
            // A write that replaces its target by renaming would leave the data file intact but
            // turn this link into a plain file.
            EXPECT_TRUE(fs::is_symlink("sub/link.ics"));
        }
    }
    // Another file beside them is written as asked.
    EXPECT_EQ(run("--export-ics", "other.ics"), 0) << err_.str();
    EXPECT_EQ(ReadFile(DataFileName), saved);
}

TEST_F(CalendarCommandDataFile, ARecordOfAnotherVersionStopsBothCommandsBeforeAnyChange)
{
    const std::string file = RecordBytes({MakeRecord({.text = "Current"}), MakeRecord({.text = "Old", .version = 1})});
    WriteFile(DataFileName, file);
    WriteFile("picnic.ics", OneEvent);
    for (const char* option : {"--import-ics", "--export-ics"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(run(option, option == std::string("--import-ics") ? "picnic.ics" : "out.ics"), 1);
        EXPECT_EQ(err_.str(), "quorvel: " + std::string(WrongVersionMessage) + "\n");
        EXPECT_EQ(ReadFile(DataFileName), file);
    }
    // The refused export must not leave even an empty output file.
    EXPECT_FALSE(fs::exists("out.ics"));
}

TEST_F(CalendarCommandDataFile, ADataFileThatAppearsDuringAnImportIsLeftAsItCame)
{
    WriteFile("picnic.ics", OneEvent);
    // Has to come before the WriteFile below: the table is loaded while no data file exists, so
    // the file met by the import is a new one.
    ASSERT_FALSE(LoadRemindersIfPresent());
    // A restore brings the file while the calendar is read.
    const std::string restored = RecordBytes({MakeRecord({.text = "Restored 1"}), MakeRecord({.text = "Restored 2"})});
    WriteFile(DataFileName, restored);

    EXPECT_THROW(ImportCalendarFile("picnic.ics"), EDataFileChanged);
    EXPECT_EQ(ReadFile(DataFileName), restored);
    // After the throw the table holds the two restored records and not the picnic, so it agrees
    // with the file again.
    ASSERT_EQ(RecCount, 2);
    EXPECT_EQ(Reminders[2].ReminderText.view(), "Restored 2");
}
