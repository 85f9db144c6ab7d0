// SPDX-License-Identifier: GPL-3.0-or-later
// The built program's iCalendar commands as a user runs them: no display, and the data
// file's lock held by another Quorvel.

#include "UiTestSupport.h"

#include "Common/Gui/InstanceLock.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace TestSupport;

namespace {

const std::string OneEvent = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                             "DTSTART;VALUE=DATE:20250704\r\nSUMMARY:Picnic\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

class CalendarCommandProcessTest : public UiTest {
protected:
    struct Outcome {
        int code;
        QString out, err;
    };

    // Without any display: no DISPLAY, no WAYLAND_DISPLAY, no platform chosen.
    // shell: a command for sh to run the program with ("$0" is the program), or none.
    Outcome run(const QStringList& args, const QString& shell = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QUORVEL_TEST_SCRIPT"})
            env.remove(QLatin1String(name));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(dir_.path().string()));
        if (shell.isEmpty())
            program.start(QStringLiteral(QUORVEL_EXE), args);
        else
            program.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), shell, QStringLiteral(QUORVEL_EXE)} + args);
        EXPECT_TRUE(program.waitForFinished(30000));
        return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                QString::fromUtf8(program.readAllStandardOutput()), QString::fromUtf8(program.readAllStandardError())};
    }
};

TEST_F(CalendarCommandProcessTest, BothCommandsRunWithoutADisplay)
{
    WriteFile(dir_.path() / "picnic.ics", OneEvent);
    const Outcome imported = run({QStringLiteral("--import-ics"), QStringLiteral("picnic.ics")});
    EXPECT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out, QStringLiteral("Imported 1 reminders from picnic.ics (0 as one-time reminders, 0 skipped)\n"));

    const Outcome exported = run({QStringLiteral("--export-ics"), QStringLiteral("-")});
    EXPECT_EQ(exported.code, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.contains(QStringLiteral("SUMMARY:Picnic\r\n")));
    EXPECT_EQ(exported.err, QStringLiteral("Exported 1 reminders to standard output\n"));
}

TEST_F(CalendarCommandProcessTest, ExportToAClosedStandardOutputFails)
{
    const std::string before = RecordBytes({MakeRecord({.text = "Keep me"})});
    WriteFile(dir_.path() / "Quorvdat.Dat", before);
    const Outcome closed = run({QStringLiteral("--export-ics"), QStringLiteral("-")}, QStringLiteral("exec \"$0\" \"$@\" >&-"));
    EXPECT_EQ(closed.code, 1);
    EXPECT_EQ(closed.err, QStringLiteral("quorvel: standard output is closed; nothing was exported\n"));
    EXPECT_EQ(ReadFile(dir_.path() / "Quorvdat.Dat"), before);
    // The import has only its report for standard output, which may go nowhere.
    WriteFile(dir_.path() / "picnic.ics", OneEvent);
    EXPECT_EQ(run({QStringLiteral("--import-ics"), QStringLiteral("picnic.ics")}, QStringLiteral("exec \"$0\" \"$@\" >&-")).code, 0);
    EXPECT_EQ(ReadFile(dir_.path() / "Quorvdat.Dat").size(), 2 * Common::RecordSize);
}

TEST_F(CalendarCommandProcessTest, ALockedDataFileIsLeftAlone)
{
    const std::string before = RecordBytes({MakeRecord({.text = "Keep me"})});
    WriteFile(dir_.path() / "Quorvdat.Dat", before);
    WriteFile(dir_.path() / "picnic.ics", OneEvent);
    Gui::InstanceLock holder(QString::fromStdString((dir_.path() / "Quorvdat.Dat").string()));
    ASSERT_EQ(holder.acquire(), Gui::InstanceLock::Access::Granted);

    for (const char* option : {"--import-ics", "--export-ics"}) {
        const Outcome refused = run({QLatin1String(option), QStringLiteral("picnic.ics")});
        EXPECT_EQ(refused.code, 1) << option;
        EXPECT_EQ(refused.err,
                  QStringLiteral("quorvel: Quorvel is already running with Quorvdat.Dat; close it and try again\n"));
    }
    EXPECT_EQ(ReadFile(dir_.path() / "Quorvdat.Dat"), before);
    EXPECT_EQ(ReadFile(dir_.path() / "picnic.ics"), OneEvent);

    holder.release();
    EXPECT_EQ(run({QStringLiteral("--import-ics"), QStringLiteral("picnic.ics")}).code, 0);
    EXPECT_EQ(ReadFile(dir_.path() / "Quorvdat.Dat").size(), 2 * Common::RecordSize);
}

} // namespace
