// SPDX-License-Identifier: GPL-3.0-or-later
// Two real Quorvels on one data file: the login check and a main window, two main windows.
// The first one keeps the file; the second brings it to the front or makes no check, and
// ends without touching the file.

#include "UiTestSupport.h"

#include "Common/Gui/RecordText.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <filesystem>
#include <memory>

using namespace TestSupport;

namespace {

class TwoProgramsTest : public UiTest {
protected:
    std::unique_ptr<QProcess> start(const QString& script, const QStringList& args = {})
    {
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(ProgramEnvironment(script));
        program->setWorkingDirectory(QString::fromStdString(dir_.path().string()));
        program->start(QStringLiteral(QUORVEL_EXE), args);
        EXPECT_TRUE(program->waitForStarted());
        return program;
    }

    // Runs a program to its end; its exit code and what its test hook wrote.
    std::pair<int, QString> run(const QString& script, const QStringList& args = {})
    {
        auto program = start(script, args);
        if (!program->waitForFinished(30000)) {
            program->kill();
            program->waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        const int code = program->exitStatus() == QProcess::NormalExit ? program->exitCode() : -1;
        return {code, QString::fromUtf8(program->readAllStandardOutput())};
    }

    // Waits until the program has written a line starting with prefix.
    static bool waitForLine(QProcess& program, QString& seen, const QString& prefix)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            seen += QString::fromUtf8(program.readAllStandardOutput());
            for (const QString& line : seen.split(u'\n'))
                if (line.startsWith(prefix))
                    return true;
            if (program.state() != QProcess::Running)
                return false;
            program.waitForReadyRead(100);
        }
        return false;
    }

    // The holder has its lock (and so its socket) before it shows anything.
    bool waitForLock() const
    {
        for (int i = 0; i < 300; ++i) {
            if (std::filesystem::exists(dir_.path() / ".Quorvdat.Dat.lock"))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    static void end(QProcess& program)
    {
        program.kill();
        program.waitForFinished();
    }
};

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

} // namespace
