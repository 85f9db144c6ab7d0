// SPDX-License-Identifier: GPL-3.0-or-later
// The lock file: only a live holder's kernel lock keeps others out, whatever the file says;
// a lock naming another computer is reported with its host and age; nothing but a regular
// file of its own is ever written.

#include "support/RecordFixtures.h"

#include "Common/LockFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Common;
using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

const std::string Lock = ".Quorvdat.Dat.lock";

std::string holderLine(long pid, const std::string& host)
{
    return std::to_string(pid) + "\nquorvel\n" + host + "\n";
}

TEST(LockFileTest, WhatALeftLockFileHoldsDoesNotKeepAnyoneOut)
{
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty, as a power cut leaves it", ""},
        {"garbage", std::string("\x7f\0zz\n\n", 6)},
        {"a process id that is not a number", "12ab\nquorvel\n" + ThisHost() + "\n"},
        // This test's own process is alive, and is no holder of the file.
        {"a live process that does not hold it", holderLine(::getpid(), ThisHost())},
        {"a process that has ended", holderLine(999999999, ThisHost())},
        {"an earlier version's lock without a host", holderLine(::getpid(), "")},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        WriteFile(Lock, c.content);
        LockFile lock(Lock);
        EXPECT_EQ(lock.tryLock(), LockFile::State::Taken) << c.name;
        EXPECT_EQ(ReadFile(Lock), holderLine(::getpid(), ThisHost())) << c.name;
        lock.unlock();
        EXPECT_FALSE(fs::exists(Lock)) << c.name;
    }
}

TEST(LockFileTest, AHolderKeepsOthersOutUntilItEnds)
{
    ScratchDirectory dir;
    auto holder = std::make_unique<LockFile>(Lock);
    ASSERT_EQ(holder->tryLock(), LockFile::State::Taken);
    LockFile second(Lock);
    EXPECT_EQ(second.tryLock(), LockFile::State::HeldHere);
    EXPECT_EQ(second.holder().pid, ::getpid());
    holder.reset();
    EXPECT_EQ(second.tryLock(), LockFile::State::Taken);
}

TEST(LockFileTest, ALockNamingAnotherComputerIsReportedAndTakenOverOnlyWhenAsked)
{
    ScratchDirectory dir;
    const std::string theirs = holderLine(4242, "faraway-laptop");
    WriteFile(Lock, theirs);
    fs::last_write_time(Lock, fs::file_time_type::clock::now() - std::chrono::hours(3));

    LockFile lock(Lock);
    ASSERT_EQ(lock.tryLock(), LockFile::State::HeldElsewhere);
    EXPECT_EQ(lock.holder().host, "faraway-laptop");
    EXPECT_EQ(lock.holder().pid, 4242);
    EXPECT_NEAR(double(lock.holder().age.count()), 3 * 3600.0, 60.0);
    EXPECT_EQ(ReadFile(Lock), theirs);

    // Where the shared folder carries the other computer's kernel lock, the file stays locked
    // for it: taking over puts a new file in its place.
    LockFile there(Lock);
    ASSERT_EQ(there.takeOver(), LockFile::State::Taken);
    struct stat before;
    ASSERT_EQ(::stat(Lock.c_str(), &before), 0);
    WriteFile(Lock, theirs);   // as the program there would have it
    EXPECT_EQ(lock.tryLock(), LockFile::State::HeldElsewhere);
    EXPECT_EQ(lock.takeOver(), LockFile::State::Taken);
    struct stat after;
    ASSERT_EQ(::stat(Lock.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFile(Lock), holderLine(::getpid(), ThisHost()));
}

TEST(LockFileTest, NothingButARegularFileIsWritten)
{
    ScratchDirectory dir;
    WriteFile("victim", "keep me");
    fs::create_symlink("victim", Lock);
    EXPECT_EQ(LockFile(Lock).tryLock(), LockFile::State::Unusable);
    EXPECT_EQ(ReadFile("victim"), "keep me");
    EXPECT_TRUE(fs::is_symlink(Lock));

    fs::remove(Lock);
    ASSERT_EQ(::mkfifo(Lock.c_str(), 0600), 0);
    EXPECT_EQ(LockFile(Lock).tryLock(), LockFile::State::Unusable);
    EXPECT_TRUE(fs::is_fifo(Lock));

    // A hard link planted in the lock's place (in a shared folder, to one of our own files) is
    // that file under a second name.
    fs::remove(Lock);
    fs::create_hard_link("victim", Lock);
    EXPECT_EQ(LockFile(Lock).tryLock(), LockFile::State::Unusable);
    EXPECT_EQ(ReadFile("victim"), "keep me");
}

} // namespace
