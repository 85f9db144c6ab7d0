// SPDX-License-Identifier: GPL-3.0-or-later
// Two real Quorvels on one data file: the login check and a main window, two main windows.
// The first one keeps the file; the second brings it to the front or makes no check, and
// ends without touching the file. A lock nobody holds any more keeps nobody out; one from
// another computer is put to the user; logging out ends the program as Exit does.

#include "ProgramProcess.h"

#include "Common/Gui/RecordText.h"

#include <QProcess>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace TestSupport;

namespace {

using TwoProgramsTest = ProgramTest;

TEST_F(TwoProgramsTest, LoginCheckKeepsTheFileWhileTheMenuStartBringsItToTheFront)
{
    const auto due = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
    WriteDataFile({due});
    const std::string before = ReadFile(Common::DataFileName);

    // The login check waits in its dialog for the user.
    auto login = start(QStringLiteral("wait,btnAck"), {QStringLiteral("C")});
    QString loginSaid;
    ASSERT_TRUE(waitForLine(*login, loginSaid, QStringLiteral("Form3: "))) << loginSaid.toStdString();

    // Opening Quorvel from the menu meanwhile shows the waiting dialog instead of a second window.
    const auto [menuCode, menuSaid] = run(QString());
    EXPECT_EQ(menuCode, 0);
    EXPECT_TRUE(menuSaid.isEmpty()) << menuSaid.toStdString();
    ASSERT_TRUE(waitForLine(*login, loginSaid, QStringLiteral("Brought to front: Form3"))) << loginSaid.toStdString();
    // A second check makes no check.
    const auto [checkCode, checkSaid] = run(QString(), {QStringLiteral("C")});
    EXPECT_EQ(checkCode, 0);
    EXPECT_TRUE(checkSaid.isEmpty()) << checkSaid.toStdString();
    EXPECT_EQ(ReadFile(Common::DataFileName), before);

    // The user acknowledges in the first one, which saves and ends.
    login->write("\n");
    ASSERT_TRUE(login->waitForFinished(30000));
    EXPECT_EQ(login->exitCode(), 0);
    auto moved = due;
    moved.StartDate = "01/22/2025";
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({moved}));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / ".Quorvdat.Dat.lock"));
}

TEST_F(TwoProgramsTest, SecondMainWindowBringsTheFirstToTheFrontAndALoginCheckWaitsItsTurn)
{
    const auto due = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
    WriteDataFile({due});
    const std::string before = ReadFile(Common::DataFileName);

    auto first = start(QString());
    ASSERT_TRUE(waitForLock());
    const auto [secondCode, secondSaid] = run(QString());
    EXPECT_EQ(secondCode, 0);
    EXPECT_TRUE(secondSaid.isEmpty()) << secondSaid.toStdString();
    QString firstSaid;
    EXPECT_TRUE(waitForLine(*first, firstSaid, QStringLiteral("Brought to front: frmGrid"))) << firstSaid.toStdString();

    // A check at login while the main window is open would acknowledge behind its back.
    const auto [checkCode, checkSaid] = run(QStringLiteral("btnAck"), {QStringLiteral("C")});
    EXPECT_EQ(checkCode, 0);
    EXPECT_TRUE(checkSaid.isEmpty()) << checkSaid.toStdString();
    EXPECT_EQ(ReadFile(Common::DataFileName), before);

    // A holder that crashed leaves a lock that no longer holds anyone off.
    end(*first);
    const auto [afterCode, afterSaid] = run(QStringLiteral("btnAck"), {QStringLiteral("C")});
    EXPECT_EQ(afterCode, 0);
    EXPECT_TRUE(afterSaid.startsWith(QLatin1String("Form3: 01/15/2025 | Water the plants"))) << afterSaid.toStdString();
    EXPECT_NE(ReadFile(Common::DataFileName), before);
}

TEST_F(TwoProgramsTest, LoginCheckDoesNotSaveOverAFileChangedMeanwhile)
{
    WriteDataFile({MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly})});
    // The user edits the reminder from the check's dialog, and saves after a while.
    auto login = start(QStringLiteral("wait,btnEdit,btnSaveRec"), {QStringLiteral("C")});
    QString said;
    ASSERT_TRUE(waitForLine(*login, said, QStringLiteral("Form3: "))) << said.toStdString();

    // While the dialog waits, a sync tool brings in the file from another machine.
    const std::string theirs = RecordBytes({MakeRecord({.text = "From the laptop", .start = "02/01/2025"})});
    WriteFile(dir_.path() / "incoming", theirs);
    std::filesystem::rename(dir_.path() / "incoming", dir_.path() / Common::DataFileName);

    login->write("\n");
    ASSERT_TRUE(login->waitForFinished(30000));
    EXPECT_EQ(login->exitCode(), 0);
    said += QString::fromUtf8(login->readAllStandardOutput());
    // The run stops there: its slots are no longer the reminders it was walking.
    EXPECT_TRUE(said.endsWith(QStringLiteral("Message: ") + Gui::FromRecord(Common::DataFileChangedMessage) + u'\n'))
        << said.toStdString();
    EXPECT_EQ(ReadFile(dir_.path() / Common::DataFileName), theirs);
}

std::string holderLine(qint64 pid, const std::string& host)
{
    return std::to_string(pid) + "\nquorvel\n" + host + "\n";
}

std::string thisHost()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

TEST_F(TwoProgramsTest, ALockNobodyHoldsKeepsNeitherTheLoginCheckNorTheWindowOut)
{
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ended.waitForFinished();

    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty, as a power cut leaves it", ""},
        {"garbage", "\x01\x02 not a lock \xff\n"},
        {"a process that has ended", holderLine(endedPid, thisHost())},
        // The test itself is alive, and is no Quorvel holding the file.
        {"a live process that is no Quorvel", holderLine(::getpid(), thisHost())},
    };
    for (const auto& c : cases) {
        const auto due = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
        WriteDataFile({due});
        WriteFile(lockFile(), c.content);

        const auto [code, said] = run(QStringLiteral("btnAck"), {QStringLiteral("C")});
        EXPECT_EQ(code, 0) << c.name;
        EXPECT_TRUE(said.startsWith(QLatin1String("Form3: 01/15/2025 | Water the plants"))) << c.name << ": "
                                                                                            << said.toStdString();
        auto moved = due;
        moved.StartDate = "01/22/2025";
        EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({moved})) << c.name;
        EXPECT_FALSE(std::filesystem::exists(lockFile())) << c.name;

        // The main window opens on it too, and a second start finds it there.
        WriteFile(lockFile(), c.content);
        auto window = start(QString());
        ASSERT_TRUE(waitForLock()) << c.name;
        const auto second = run(QString());
        EXPECT_TRUE(second.said.isEmpty()) << c.name << ": " << second.said.toStdString();
        QString windowSaid;
        EXPECT_TRUE(waitForLine(*window, windowSaid, QStringLiteral("Brought to front: frmGrid"))) << c.name;
        EXPECT_EQ(stop(*window).code, 0) << c.name;
    }
}

TEST_F(TwoProgramsTest, ALockFromAnotherComputerIsPutToTheUserWhoMayTakeItOver)
{
    const auto due = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
    WriteDataFile({due});
    const std::string before = ReadFile(Common::DataFileName);
    const std::string theirs = holderLine(4242, "faraway-laptop");
    WriteFile(lockFile(), theirs);
    std::filesystem::last_write_time(lockFile(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(3));
    const QString question =
        QStringLiteral("Confirmation: The data file is in use by Quorvel on the computer \"faraway-laptop\": its lock "
                       "file %1 was made 3 hours ago.\n\nIf Quorvel no longer runs there, you can take the lock over. "
                       "While it still runs, changes made on one computer would be lost on the other.\n\nTake the "
                       "lock over?\n")
            .arg(QString::fromStdString(std::filesystem::canonical(lockFile()).string()));

    // No: nothing is checked, changed or unlocked, but the user was told why.
    const auto [noCode, noSaid] = run(QStringLiteral("no"), {QStringLiteral("C")});
    EXPECT_EQ(noCode, 0);
    EXPECT_EQ(noSaid, question);
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
    EXPECT_EQ(ReadFile(lockFile()), theirs);

    const auto [yesCode, yesSaid] = run(QStringLiteral("yes,btnAck"), {QStringLiteral("C")});
    EXPECT_EQ(yesCode, 0);
    EXPECT_TRUE(yesSaid.startsWith(question + QLatin1String("Form3: 01/15/2025 | Water the plants")))
        << yesSaid.toStdString();
    EXPECT_NE(ReadFile(Common::DataFileName), before);
    EXPECT_FALSE(std::filesystem::exists(lockFile()));
}

TEST_F(TwoProgramsTest, LoggingOutEndsTheProgramAsExitDoesAndLeavesNothingBehind)
{
    const auto due = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
    for (int signal : {SIGTERM, SIGHUP}) {
        WriteDataFile({due});
        const std::string before = ReadFile(Common::DataFileName);

        auto window = start(QString());
        ASSERT_TRUE(waitForLock()) << signal;
        ::kill(pid_t(window->processId()), signal);
        EXPECT_EQ(finish(*window).code, 0) << signal;
        EXPECT_FALSE(std::filesystem::exists(lockFile())) << signal;
        EXPECT_FALSE(std::filesystem::exists(socketFile())) << signal;

        // The login check, waiting in its dialog, ends without acknowledging.
        auto login = start(QStringLiteral("wait,btnAck"), {QStringLiteral("C")});
        QString said;
        ASSERT_TRUE(waitForLine(*login, said, QStringLiteral("Form3: "))) << signal;
        ::kill(pid_t(login->processId()), signal);
        EXPECT_EQ(finish(*login).code, 0) << signal;
        EXPECT_EQ(ReadFile(Common::DataFileName), before) << signal;
        EXPECT_FALSE(std::filesystem::exists(lockFile())) << signal;
        EXPECT_FALSE(std::filesystem::exists(socketFile())) << signal;
    }
}

TEST_F(TwoProgramsTest, ASaveUnderWayWhenTheSessionEndsIsCompletedFirst)
{
    const auto due = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
    WriteDataFile({due});
    // The shim sends the program SIGTERM from inside the acknowledge's save.
    const auto [code, said] = run(QStringLiteral("btnAck"), {QStringLiteral("C")},
                                  WithFaultShim({{QStringLiteral("QUORVEL_SIGNAL_IN_SAVE"), QString::number(SIGTERM)}}));
    EXPECT_EQ(code, 0) << said.toStdString();
    auto moved = due;
    moved.StartDate = "01/22/2025";
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({moved}));
    EXPECT_FALSE(std::filesystem::exists(lockFile()));
    EXPECT_FALSE(std::filesystem::exists(socketFile()));
}

} // namespace
