// SPDX-License-Identifier: GPL-3.0-or-later
// What happens to the data file when things go wrong: a disk that fills up during a save, a
// program killed in the middle of saving, and data files that are read-only, a directory,
// missing, cut short or garbage. Nothing already saved may be lost in any of them.

#include "support/RecordFixtures.h"

#include "Common/Errors.h"
#include "Common/DataVersion.h"
#include "Common/ReminderTable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Common;
using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// Thrown where the real program would end, so that a test can catch it and go on to look at the
// table and the disk.
struct ProgramEnded {};

// The texts are numbered from 1, so the records differ from each other and a comparison of bytes
// would notice two that changed places.
std::vector<TReminderRec> someRecords(int count, const std::string& text)
{
    std::vector<TReminderRec> records;
    RecordFields fields;
    fields.frequency = frMonthly;
    for (int i = 0; i < count; ++i) {
        fields.text = text + " " + std::to_string(i + 1);
        records.push_back(MakeRecord(fields));
    }
    return records;
}

// Every entry of the directory with its kind and bytes, to show that nothing on disk changed.
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    // Keyed by full path, so a file that was added, removed or renamed makes two snapshots unequal
    // just as changed bytes do.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        entries[entry.path().string()] = entry.is_directory() ? "<directory>" : ReadFile(entry.path());
    return entries;
}

// The ASan runtime would refuse to start behind the preloaded shim; telling it not to check
// keeps the sanitizer build able to run this test.
std::string asanOptionsWithShim()
{
    const char* current = std::getenv("ASAN_OPTIONS");
    // Options already set are kept, with a colon between them and the new one: "a=1" becomes
    // "a=1:verify_asan_link_order=0", while an unset or empty variable gives the new option alone.
    return std::string(current ? current : "") + (current && *current ? ":" : "") + "verify_asan_link_order=0";
}

// Whoever gets one from startDriver must both close output and wait for pid, or a descriptor and a
// zombie process stay behind.
struct Child {
    pid_t pid;
    int output;   // read end of the child's standard output
};

Child startDriver(const std::vector<std::string>& args, const std::map<std::string, std::string>& env)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // Set after the fork, so LD_PRELOAD and the limits act on the driver alone and the test
        // process keeps its own working disk.
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(SAVE_DRIVER)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null. It returns only when it fails; _exit
        // then ends the copy of the test process with 127, without running its exit handlers or
        // flushing its inherited buffers.
        argv.push_back(nullptr);
        ::execv(SAVE_DRIVER, argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end by now. Were it still open, readAll would wait
    // forever for an end of file after the driver had gone.
    return {pid, pipeFds[0]};
}

std::string readAll(int fd)
{
    std::string text;
    char buf[256];
    // read gives 0 once every write end is closed, which for a driver means that it has ended; an
    // error, being negative, stops the loop too.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, std::size_t(n));
    return text;
}

struct RunResult {
    // Stays -1 when the driver was ended by a signal instead of exiting.
    int exitCode;
    std::string output;
};

// The output is read to its end before the wait. The other way round, a driver that filled the
// pipe would block in its write while this process waited for it to exit.
RunResult runDriver(const std::vector<std::string>& args, const std::map<std::string, std::string>& env)
{
    const Child child = startDriver(args, env);
    RunResult result{-1, readAll(child.output)};
    ::close(child.output);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

class FaultInjection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // DataVersion is a global that outlives the fixture, and what a load does depends on it,
        // so no test may start with a value left by another.
        Common::DataVersion = 0;
    }
    void TearDown() override
    {
        Common::DataVersion = 0;
    }

    // The tests use bare file names and then look for them under dir.path(), so this must be the
    // current directory before any of them runs. Members are built in the order declared: host
    // needs dataFile, and messages refers into host.
    ScratchDirectory dir;
    DataFile dataFile;
    RecordingHost<ProgramEnded> host{dataFile};
    std::vector<std::string>& messages = host.messages;
};

} // namespace

TEST_F(FaultInjection, DiskFullDuringSaveKeepsThePreviousFileWhole)
{
    // The old file has 3 records, 1152 bytes.
    const std::string old = RecordBytes(someRecords(3, "Saved before"));
    // The changed table is one record longer: 4 * 384 bytes must fit for the save to succeed.
    const long long cases[] = {0, 1, 383, 384, 2 * 384 + 10, 4 * 384 - 1};
    // The limits fall before the first byte, inside a record, on a record's edge and one byte
    // short of the whole: 2 * 384 + 10 = 778 stops in the third record, 4 * 384 - 1 = 1535 in the
    // last byte of the fourth.
    for (long long room : cases) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        WriteFile(dataFile.name, old);
        const RunResult run = runDriver({"change", dataFile.name}, {{"LD_PRELOAD", WRITE_FAIL_SHIM},
                                                                    {"QUORVEL_DISK_BYTES", std::to_string(room)},
                                                                    {"ASAN_OPTIONS", asanOptionsWithShim()}});
        // SaveReminders throws before the driver reaches its "Saved" line; main prints the error's
        // message and returns 1.
        EXPECT_EQ(run.output, "Disk full\n");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(snapshot(dir.path()), (std::map<std::string, std::string>{
                                            {(dir.path() / dataFile.name).string(), old}}))
            << "the old file must stay byte for byte, with no temporary file beside it";
    }

    // With room to spare the same run saves, so the cases above did reach the write.
    WriteFile(dataFile.name, old);
    const RunResult run = runDriver({"change", dataFile.name}, {{"LD_PRELOAD", WRITE_FAIL_SHIM},
                                                                {"QUORVEL_DISK_BYTES", "4096"},
                                                                {"ASAN_OPTIONS", asanOptionsWithShim()}});
    EXPECT_EQ(run.output, "Saved\n");
    // Three records from the old file and the one the driver created: 4 * 384 = 1536 bytes, well
    // within the 4096 allowed.
    EXPECT_EQ(ReadFile(dataFile.name).size(), 4 * RecordSize);
}

TEST_F(FaultInjection, KilledWhileSavingLeavesTheOldOrTheNewFile)
{
    // The two contents differ in length as well as in text, so a mixture of them or a partly
    // written file equals neither.
    const std::string small = RecordBytes(someRecords(3, "Few"));
    const std::string full = RecordBytes(someRecords(MaxReminders, "Many"));
    WriteFile("few.bin", small);
    WriteFile("many.bin", full);
    WriteFile(dataFile.name, small);

    std::mt19937 random(20250105);   // fixed start, so a failing run repeats
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
    int sawSmall = 0, sawFull = 0;
    for (int kill = 0; kill < 40; ++kill) {
        const Child child = startDriver({"alternate", dataFile.name, "few.bin", "many.bin"}, {});
        // Exactly "ready" and its newline; no terminator is needed, since only the count is
        // checked. The driver prints it after its first save, so each kill falls in the
        // alternating saves that follow or between them.
        char ready[6] = {};
        ASSERT_EQ(::read(child.output, ready, sizeof ready), ssize_t(sizeof ready)) << "driver did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
        ::close(child.output);

        // Read only after waitpid has returned, when the killed driver can no longer be writing.
        const std::string now = ReadFile(dataFile.name);
        ASSERT_TRUE(now == small || now == full)
            << "after kill " << kill << " the data file holds " << now.size() << " bytes of neither content";
        (now == small ? sawSmall : sawFull)++;
    }
    // The data file held the small content from the start, so seeing that again proves little.
    // Only the full content shows that the driver got through a save before it was killed.
    EXPECT_GT(sawFull, 0) << "no kill landed after a completed save of the second content";
    EXPECT_GT(sawSmall, 0);

    // Whatever a killed save left is recognisably ours, and the next save removes it.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        // Files left over from all forty rounds are looked at together, because nothing clears the
        // directory between kills.
        const std::string name = entry.path().filename().string();
        if (name != dataFile.name && name != "few.bin" && name != "many.bin") {
            EXPECT_TRUE(name.starts_with(".Quorvdat.Dat.quorvel-save-")) << name;
        }
    }
    FillTable(someRecords(1, "After"), dataFile);
    dataFile.save();
    // The three are the data file, few.bin and many.bin; one leftover still there would make it
    // four.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST_F(FaultInjection, UnreadableFileIsNotReplacedByWhatLittleWasRead)
{
    // Twenty records, so a save of the driver's nearly empty table would show at once as a far
    // shorter file.
    const std::string saved = RecordBytes(someRecords(20, "Saved"));
    WriteFile(dataFile.name, saved);
    const RunResult run = runDriver({"add", dataFile.name}, {{"LD_PRELOAD", WRITE_FAIL_SHIM},
                                                             {"QUORVEL_READ_FAILS", "1"},
                                                             {"ASAN_OPTIONS", asanOptionsWithShim()}});
    // The load fails, and so does the copy the save must keep first: the file stays.
    EXPECT_EQ(run.output, "I/O error 5\nI/O error 5\n");
    // The driver's add prints the load's error itself and carries on. The second error comes out
    // of SaveReminders, passes "Saved" by and is printed by main, which returns 1.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(snapshot(dir.path()), (std::map<std::string, std::string>{{(dir.path() / dataFile.name).string(), saved}}));
}

TEST_F(FaultInjection, TheDamagedFilesCopyIsAnnouncedOnlyOnceTheSaveHasSucceeded)
{
    // 2 * 384 + 100 = 868 bytes: two whole records and a tail that is no record.
    const std::string damaged = RecordBytes(someRecords(2, "Saved")) + std::string(100, 'x');
    WriteFile(dataFile.name, damaged);
    // Room for the copy, none for the save after it.
    const RunResult full = runDriver({"add", dataFile.name}, {{"LD_PRELOAD", WRITE_FAIL_SHIM},
                                                              {"QUORVEL_DISK_BYTES", std::to_string(damaged.size())},
                                                              {"ASAN_OPTIONS", asanOptionsWithShim()}});
    // The copy uses up all 868 bytes, so the save fails on its first write. No "Message: " line
    // may appear between the two errors, although the copy exists and stays.
    EXPECT_EQ(full.output, "Read beyond end of file\nDisk full\n");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(snapshot(dir.path()), (std::map<std::string, std::string>{
                                        {(dir.path() / dataFile.name).string(), damaged},
                                        {(dir.path() / "Quorvdat.Dat.damaged").string(), damaged}}));

    // Without the shim the save succeeds. The first run's copy still has its name, so this one
    // gets ".1" instead of replacing it.
    const RunResult saved = runDriver({"add", dataFile.name}, {});
    EXPECT_EQ(saved.output, "Read beyond end of file\nMessage: The data file could not be read completely. A copy of "
                            "it as it was is kept in " + (dir.path() / "Quorvdat.Dat.damaged.1").string()
                                + "; the data file itself now holds the reminders the list shows.\nSaved\n");
    // The two whole records that were read and the one added; the 100 stray bytes live on only in
    // the copies.
    EXPECT_EQ(ReadFile(dataFile.name).size(), 3 * RecordSize);
}

TEST_F(FaultInjection, DamagedOrUnusableDataFilesGetTheirMessageAndStayAsTheyAre)
{
    const std::vector<TReminderRec> saved = someRecords(2, "On disk");
    std::string garbage(3 * RecordSize, '\0');
    std::mt19937 random(384);
    for (char& c : garbage)
        c = char(random());
    // Set by hand because a random byte might happen to be an accepted version.
    garbage[RecordSize + 1] = 1;   // the second record's version byte: no version this program accepts
    const std::string full = RecordBytes(someRecords(MaxReminders, "Full"));
    std::vector<TReminderRec> oneTooOld = someRecords(1, "Too old");
    oneTooOld[0].RecVersion = 1;

    struct Case {
        const char* name;
        // Runs inside the scratch directory of its own pass, and captures the local contents by
        // reference.
        std::function<void()> prepare;
        bool save;                     // otherwise load
        // DataVersion before the call. It decides the outcome for the same bytes: the garbage
        // loads as 3 records with 0, and ends the program with 3.
        int dataVersion;
        std::string error;             // the input/output error's message, if one is expected
        std::string fatalMessage;      // the message before the program ends, if one is expected
        int recCountAfter;             // records loaded from the file, or one of the two below
    };
    // Negative, so neither can be taken for a real count. Untouched demands the table as it was
    // before the call; NotLooked makes no demand, since the program was to end during the load.
    constexpr int Untouched = -1, NotLooked = -2;
    // A tail that is no whole record gives an error, yet the records before it count as loaded:
    // the garbage less one byte is 1151 bytes and yields 2. A 1001st record ends the program, and
    // if its version is wrong too, the version message is the one shown.
    const Case cases[] = {
        {"read-only file, save",
         [&] { WriteDataFile(saved, dataFile); fs::permissions(dataFile.name, fs::perms::owner_read); },
         true, 0, "File access denied", "", Untouched},
        {"read-only file, load",
         [&] { WriteDataFile(saved, dataFile); fs::permissions(dataFile.name, fs::perms::owner_read); },
         false, 3, "", "", 2},
        {"directory, load", [&] { fs::create_directory(dataFile.name); }, false, 0, "File access denied", "", Untouched},
        {"directory, save", [&] { fs::create_directory(dataFile.name); }, true, 0, "File access denied", "", Untouched},
        {"missing, load", [] {}, false, 0, "File not found", "", Untouched},
        {"length not a multiple of 384", [&] { WriteFile(dataFile.name, RecordBytes(saved) + std::string(100, 'x')); },
         false, 3, "Read beyond end of file", "", 2},
        {"garbage, first load", [&] { WriteFile(dataFile.name, garbage); }, false, 0, "", "", 3},
        {"garbage, later load", [&] { WriteFile(dataFile.name, garbage); }, false, 3, "", std::string(WrongVersionMessage), NotLooked},
        {"1000 records and 100 bytes", [&] { WriteFile(dataFile.name, full + std::string(100, 'x')); },
         false, 3, "Read beyond end of file", "", MaxReminders},
        {"1001 records", [&] { WriteFile(dataFile.name, full + RecordBytes(someRecords(1, "More"))); },
         false, 3, "", std::string(TooManyRecordsMessage), NotLooked},
        {"1001st record of a wrong version", [&] { WriteFile(dataFile.name, full + RecordBytes(oneTooOld)); },
         false, 3, "", std::string(WrongVersionMessage), NotLooked},
        {"garbage cut short", [&] { WriteFile(dataFile.name, garbage.substr(0, garbage.size() - 1)); },
         false, 0, "Read beyond end of file", "", 2},
    };

    // Five, more than the 2 or 3 records most loads bring in, so that slots remain behind the
    // loaded ones to be checked.
    const std::vector<TReminderRec> inMemory = someRecords(5, "In memory");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        // The host lives for the whole test, so messages from the pass before would be counted
        // here.
        messages.clear();
        c.prepare();
        // Taken after prepare, so that any difference later comes from the load or save alone.
        const auto before = snapshot(scratch.path());
        FillTable(inMemory, dataFile);
        Common::DataVersion = c.dataVersion;

        std::string error;
        bool ended = false;
        try {
            if (c.save)
                dataFile.save();
            else
                dataFile.load();
        } catch (const EInOutError& e) {
            // Any other exception is not caught here and fails the test.
            error = e.what();
        } catch (const ProgramEnded&) {
            ended = true;
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(ended, !c.fatalMessage.empty());
        // Exactly one message before the program ends, and none at all in the other cases.
        EXPECT_EQ(messages, c.fatalMessage.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{c.fatalMessage});
        EXPECT_EQ(snapshot(scratch.path()), before) << "the file on disk changed";
        if (c.recCountAfter == Untouched) {
            EXPECT_EQ(dataFile.recCount, int(inMemory.size()));
            // Compared as raw bytes, so fields that a failed call had half changed would be
            // noticed.
            EXPECT_EQ(std::memcmp(dataFile.table.data(), inMemory.data(), inMemory.size() * RecordSize), 0);
        } else if (c.recCountAfter != NotLooked) {
            // Whole records are loaded as they stand in the file.
            const std::string file = before.begin()->second;
            // These cases have one entry in the snapshot, the data file. The comparison covers
            // whole records only and stops before a damaged tail.
            EXPECT_EQ(dataFile.recCount, c.recCountAfter);
            EXPECT_EQ(std::memcmp(dataFile.table.data(), file.data(), std::size_t(dataFile.recCount) * RecordSize), 0);
            // The slot after them keeps what it held, even where a damaged tail was read.
            if (dataFile.recCount < int(inMemory.size())) {
                // Table slots count from 1 and the vector from 0: after a load of 2 records, slot
                // 3 must still equal inMemory[2].
                EXPECT_EQ(std::memcmp(&dataFile.table[dataFile.recCount + 1],
                                      &inMemory[std::size_t(dataFile.recCount)], RecordSize), 0);
            }
        }
    }
}
