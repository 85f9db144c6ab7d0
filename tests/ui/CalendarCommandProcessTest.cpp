// SPDX-License-Identifier: GPL-3.0-or-later
// The built program's iCalendar commands as a user runs them: no display, the data file's
// lock held by another Quorvel, the session ending while they work, and a reminder renamed in
// the main window between two exports.

#include "MainWindowTestSupport.h"
#include "ScriptedUser.h"

#include "Common/Gui/InstanceLock.h"
#include "Common/ReminderIdentity.h"

#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string_view>

using namespace TestSupport;

namespace {

// The smallest calendar that imports as one new reminder: a single all-day event with CRLF line
// ends. The tests also compare it byte for byte with the file afterwards, to prove that a command
// left its input alone.
const std::string OneEvent = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                             "DTSTART;VALUE=DATE:20250704\r\nSUMMARY:Picnic\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// Each run is a process of its own that shares nothing with the test but the files in dir_. The
// tests therefore put the data file in place first, run a command, and then judge it by its exit
// code, its two output streams and the bytes left on disk.
class CalendarCommandProcessTest : public MainWindowTestBase {
protected:
    // The exit code is -1 when the program crashed or was killed by a signal, so such an end can't
    // be mistaken for the commands' own failure code 1. The streams are kept apart because the
    // tests check which message goes to which.
    struct Outcome {
        int code;
        QString out, err;
    };

    // Without any display: no DISPLAY, no WAYLAND_DISPLAY, no platform chosen.
    // shell: a command for sh to run the program with ("$0" is the program), or none.
    Outcome run(const QStringList& args, const QString& shell = {}, const std::map<QString, QString>& environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These go before the caller's values are put in, so a test could still set one of them on
        // purpose through the environment argument.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QUORVEL_TEST_SCRIPT"})
            env.remove(QLatin1String(name));
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        QProcess program;
        program.setProcessEnvironment(env);
        // The tests pass bare names such as picnic.ics, and the program finds Quorvdat.Dat by
        // itself. Both resolve against this folder, so the working directory is what ties a run to
        // its test's files.
        program.setWorkingDirectory(QString::fromStdString(dir_.path().string()));
        // With sh -c, the first argument after the command becomes $0 and the rest become "$@". So
        // the command exec "$0" "$@" >&- runs the program with its arguments unchanged and, as
        // exec replaces the shell, the exit status read below is the program's own.
        if (shell.isEmpty())
            program.start(QStringLiteral(QUORVEL_EXE), args);
        else
            program.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), shell, QStringLiteral(QUORVEL_EXE)} + args);
        // False when the program could not start or is still running after 30 seconds. It is an
        // EXPECT because gtest's ASSERT macros return without a value and can't be used in a
        // function that returns an Outcome.
        EXPECT_TRUE(program.waitForFinished(30000));
        return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                QString::fromUtf8(program.readAllStandardOutput()), QString::fromUtf8(program.readAllStandardError())};
    }
};

// The import runs first and leaves the one reminder that the export then reads. With "-" the
// calendar itself takes standard output, so the export's report has to come on standard error,
// whereas the import reports on standard output.
TEST_F(CalendarCommandProcessTest, BothCommandsRunWithoutADisplay)
{
    WriteFile(dir_.path() / "picnic.ics", OneEvent);
    const Outcome imported = run({QStringLiteral("--import-ics"), QStringLiteral("picnic.ics")});
    EXPECT_EQ(imported.code, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out, QStringLiteral("Imported picnic.ics: 1 added, 0 updated, 0 unchanged, 0 made one-time, 0 skipped\n"));

    const Outcome exported = run({QStringLiteral("--export-ics"), QStringLiteral("-")});
    EXPECT_EQ(exported.code, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.contains(QStringLiteral("SUMMARY:Picnic\r\n")));
    EXPECT_EQ(exported.err, QStringLiteral("Exported 1 reminder to standard output\n"));
}

TEST_F(CalendarCommandProcessTest, ExportToAClosedStandardOutputFails)
{
    // The file's exact bytes are kept, so that the comparison after the failed export catches a
    // rewrite even when the reminders would read the same.
    const std::string before = RecordBytes({MakeRecord({.text = "Keep me"})});
    WriteFile(dir_.path() / "Quorvdat.Dat", before);
    // The redirection >&- closes descriptor 1 before the program starts, so it begins life with no
    // standard output at all, which is different from one that leads to /dev/null.
    const Outcome closed = run({QStringLiteral("--export-ics"), QStringLiteral("-")}, QStringLiteral("exec \"$0\" \"$@\" >&-"));
    EXPECT_EQ(closed.code, 1);
    EXPECT_EQ(closed.err, QStringLiteral("quorvel: standard output is closed; nothing was exported\n"));
    EXPECT_EQ(ReadFile(dir_.path() / "Quorvdat.Dat"), before);
    // The import has only its report for standard output, which may go nowhere.
    WriteFile(dir_.path() / "picnic.ics", OneEvent);
    EXPECT_EQ(run({QStringLiteral("--import-ics"), QStringLiteral("picnic.ics")}, QStringLiteral("exec \"$0\" \"$@\" >&-")).code, 0);
    // Records have a fixed size and the file holds nothing else, so its length counts them: the
    // one kept and the one imported make 2 * RecordSize.
    EXPECT_EQ(ReadFile(dir_.path() / "Quorvdat.Dat").size(), 2 * Common::RecordSize);
}

TEST_F(CalendarCommandProcessTest, ALockedDataFileIsLeftAlone)
{
    const std::string before = RecordBytes({MakeRecord({.text = "Keep me"})});
    WriteFile(dir_.path() / "Quorvdat.Dat", before);
    WriteFile(dir_.path() / "picnic.ics", OneEvent);
    // The test process itself plays the other Quorvel. The lock has to stay held through the loop
    // below, and since each command is a separate process it meets the lock as it would meet a
    // second running program.
    Gui::InstanceLock holder(QString::fromStdString((dir_.path() / "Quorvdat.Dat").string()));
    ASSERT_EQ(holder.acquire(), Gui::InstanceLock::Access::Granted);

    // Both commands get picnic.ics: the import would read it and the export would overwrite it.
    // That is why the calendar's bytes are checked after the loop as well as the data file's.
    for (const char* option : {"--import-ics", "--export-ics"}) {
        const Outcome refused = run({QLatin1String(option), QStringLiteral("picnic.ics")});
        EXPECT_EQ(refused.code, 1) << option;
        EXPECT_EQ(refused.err,
                  QStringLiteral("quorvel: Quorvel is already running with Quorvdat.Dat; close it and try again\n"));
    }
    EXPECT_EQ(ReadFile(dir_.path() / "Quorvdat.Dat"), before);
    EXPECT_EQ(ReadFile(dir_.path() / "picnic.ics"), OneEvent);

    // The same import succeeds once the lock is gone, which shows that the lock alone caused the
    // refusals above. The file then holds two records, the old one and the picnic.
    holder.release();
    EXPECT_EQ(run({QStringLiteral("--import-ics"), QStringLiteral("picnic.ics")}).code, 0);
    EXPECT_EQ(ReadFile(dir_.path() / "Quorvdat.Dat").size(), 2 * Common::RecordSize);
}

// A lock made on another computer (a folder shared between machines) is named with its
// computer and its age; a command, with nobody to ask, leaves it and the file as they were.
TEST_F(CalendarCommandProcessTest, ALockFromAnotherComputerIsNamedAndLeftAlone)
{
    const std::string before = RecordBytes({MakeRecord({.text = "Keep me"})});
    WriteFile(dir_.path() / "Quorvdat.Dat", before);
    WriteFile(dir_.path() / "picnic.ics", OneEvent);
    const std::filesystem::path lock = dir_.path() / ".Quorvdat.Dat.lock";
    // The third line names the computer that made the lock, and it is the name the message has to
    // show. It must differ from the name of the machine running the test, or the lock would not
    // count as a foreign one.
    const std::string theirs = "4242\nquorvel\nfaraway-laptop\n";
    WriteFile(lock, theirs);
    // The age in the message comes from the lock file's modification time. It is set back after
    // the write, because writing the file sets the time to now; three hours back gives "3 hours
    // ago".
    std::filesystem::last_write_time(lock, std::filesystem::file_time_type::clock::now() - std::chrono::hours(3));
    // The path is made canonical since the temporary folder may be reached through a symbolic
    // link, while the message shows the resolved path. The call throws if the file doesn't exist,
    // so it has to come after the lock is written.
    const QString said =
        QStringLiteral("quorvel: the data file is in use by Quorvel on the computer \"faraway-laptop\": its lock file "
                       "%1 was made 3 hours ago; nothing was done. If Quorvel no longer runs there, start Quorvel's "
                       "window to take the lock over\n")
            .arg(QString::fromStdString(std::filesystem::canonical(lock).string()));

    // The sync's address needs no server behind it: the expected message is the one about the
    // lock, so the command must have stopped before it tried to connect.
    for (const QStringList& args : {QStringList{QStringLiteral("--import-ics"), QStringLiteral("picnic.ics")},
                                    QStringList{QStringLiteral("--export-ics"), QStringLiteral("-")},
                                    QStringList{QStringLiteral("--sync"), QStringLiteral("http://127.0.0.1:9/")}}) {
        const Outcome refused = run(args);
        EXPECT_EQ(refused.code, 1) << args.first().toStdString();
        EXPECT_EQ(refused.out, QString()) << args.first().toStdString();
        EXPECT_EQ(refused.err, said) << args.first().toStdString();
    }
    EXPECT_EQ(ReadFile(dir_.path() / "Quorvdat.Dat"), before);
    // The lock is compared by content and not just by existence, so a command that replaced it
    // with one of its own would fail here.
    EXPECT_EQ(ReadFile(lock), theirs);
}

// Logging out (SIGTERM, SIGHUP) while a command works: before its save it ends without one, a
// save under way completes first; either way it leaves no lock behind. The fault shim sends
// the signal at the moment named.
TEST_F(CalendarCommandProcessTest, LoggingOutEndsACommandWithItsFileOldOrNewAndNoLockBehind)
{
    // Long enough for the reading to look at the signal on its way.
    std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\n";
    // Each event has its own UID and title, so none of the 300 can be taken for an update of
    // another and a completed import adds exactly 300 records.
    for (int i = 1; i <= 300; ++i)
        calendar += "BEGIN:VEVENT\r\nUID:picnic-" + std::to_string(i) + "\r\nDTSTART;VALUE=DATE:20250704\r\n"
                    "SUMMARY:Picnic " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
    calendar += "END:VCALENDAR\r\n";
    // "Call Ann" is last on purpose: the finished export is searched for it, to show that the
    // writing went through to the final record.
    const std::string before = RecordBytes({MakeRecord({.text = "Water the plants"}), MakeRecord({.text = "Pay the rent"}),
                                            MakeRecord({.text = "Call Ann"})});
    const QString term = QString::number(SIGTERM), hup = QString::number(SIGHUP);
    // One moment for the signal and what must come of it. Each case sets one of the two signal
    // fields; code is the exit code expected, and written tells whether the command's output file
    // must be the new one.
    struct Case {
        const char* when;
        const char* command;
        // The two have different forms. For a read it is the signal's number, a colon and the name
        // of the file whose reading sets it off, as in "15:picnic.ics" where SIGTERM is 15; for a
        // save it is the number alone.
        QString signalInRead, signalInSave;
        int code;
        bool written;
    };
    // The rule behind the table: a signal during any read ends in code 1 with nothing written, and
    // one during the save ends in code 0 with the whole result written. Both signals appear for
    // both commands, as logging out may send either.
    const Case cases[] = {
        {"import, reading the calendar", "--import-ics", term + QLatin1String(":picnic.ics"), {}, 1, false},
        {"import, reading the data file", "--import-ics", hup + QLatin1String(":Quorvdat.Dat"), {}, 1, false},
        {"import, saving", "--import-ics", {}, term, 0, true},
        {"export, reading the data file", "--export-ics", term + QLatin1String(":Quorvdat.Dat"), {}, 1, false},
        {"export, writing", "--export-ics", {}, hup, 0, true},
    };
    // All files are put back at the start of each case, because a completed import has grown the
    // data file and a completed export has left an out.ics. Removing out.ics is no error when it
    // isn't there.
    for (const Case& c : cases) {
        const bool importing = std::string_view(c.command) == "--import-ics";
        WriteFile(dir_.path() / "Quorvdat.Dat", before);
        WriteFile(dir_.path() / "picnic.ics", calendar);
        std::filesystem::remove(dir_.path() / "out.ics");
        // A variable is set only when its case uses it, so the other moment stays undisturbed.
        std::map<QString, QString> settings;
        if (!c.signalInRead.isEmpty())
            settings[QStringLiteral("QUORVEL_SIGNAL_IN_READ")] = c.signalInRead;
        if (!c.signalInSave.isEmpty())
            settings[QStringLiteral("QUORVEL_SIGNAL_IN_SAVE")] = c.signalInSave;
        const Outcome ended = run({QLatin1String(c.command), QLatin1String(importing ? "picnic.ics" : "out.ics")}, {},
                                  WithFaultShim(settings));

        // A process that the signal killed outright would show -1 here. Code 1 thus proves that
        // the command noticed the signal and ended by its own path, which is also the path that
        // clears the lock.
        EXPECT_EQ(ended.code, c.code) << c.when << ": " << ended.err.toStdString();
        if (c.code != 0) {
            EXPECT_EQ(ended.err.toStdString(),
                      importing ? "quorvel: The import of picnic.ics was cancelled; nothing was imported\n"
                                : "quorvel: the export was stopped, as the session is ending; nothing was exported\n")
                << c.when;
        }
        const std::string data = ReadFile(dir_.path() / "Quorvdat.Dat");
        // The 3 records from before and the 300 imported make 303. In all other cases, a completed
        // export included, the data file must be byte for byte what it was.
        if (importing && c.written)
            EXPECT_EQ(data.size(), 303 * Common::RecordSize) << c.when;
        else
            EXPECT_EQ(data, before) << c.when;
        if (!importing && c.written) {
            const std::string exported = ReadFile(dir_.path() / "out.ics");
            // The last reminder and the calendar's closing line together show that the export was
            // not cut short by the signal.
            EXPECT_TRUE(exported.find("SUMMARY:Call Ann\r\n") != std::string::npos) << c.when;
            EXPECT_TRUE(exported.ends_with("END:VCALENDAR\r\n")) << c.when;
        } else if (!importing) {
            // A stopped export may not leave a partial calendar behind, nor an empty one.
            EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out.ics")) << c.when;
        }
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / ".Quorvdat.Dat.lock")) << c.when;
        EXPECT_EQ(ReadFile(dir_.path() / "picnic.ics"), calendar) << c.when;
    }
}

} // namespace

namespace {

// The UID of the event with this SUMMARY in an exported calendar.
QString uidOf(const QString& calendar, const QString& summary)
{
    // The first piece is the calendar's header and each later one begins just after a
    // BEGIN:VEVENT. The title is matched with its line breaks on both sides, so "Pay rent" doesn't
    // match a longer title; of two events with the same title, the first is taken.
    for (const QString& event : calendar.split(QStringLiteral("BEGIN:VEVENT")))
        if (event.contains(QStringLiteral("\r\nSUMMARY:") + summary + QStringLiteral("\r\n"))) {
            // Adding 4 steps over "UID:", and the value runs up to the carriage return: from
            // "UID:abc\r\n" this takes "abc".
            const qsizetype at = event.indexOf(QStringLiteral("UID:")) + 4;
            return event.mid(at, event.indexOf(QLatin1Char('\r'), at) - at);
        }
    // Empty when no event has the title. The caller asserts on that for the first export, since
    // two empty results would otherwise compare equal later.
    return {};
}

} // namespace

TEST_F(CalendarCommandProcessTest, RenamedInTheMainWindowAReminderKeepsItsUidAndAnImportUpdatesIt)
{
    // As an older version wrote them: no identities yet.
    const std::filesystem::path data = dir_.path() / "Quorvdat.Dat";
    // The two reminders agree in text, start and frequency and differ only in their notes. An
    // import that matched by title or date could not tell them apart, so the right result below
    // can come only from the UID.
    WriteFile(data, RecordBytes({MakeRecord({.text = "Pay rent", .start = "01/31/2025", .frequency = Common::frMonthly,
                                             .identity = 0}),
                                 MakeRecord({.text = "Pay rent", .start = "01/31/2025", .frequency = Common::frMonthly,
                                             .notes = "garage", .identity = 0})}));
    const Outcome first = run({QStringLiteral("--export-ics"), QStringLiteral("-")});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    WriteFile(dir_.path() / "first.ics", first.out.toStdString());
    const QString uid = uidOf(first.out, QStringLiteral("Pay rent"));
    ASSERT_FALSE(uid.isEmpty());

    // The first row is the reminder whose UID was kept, since rows are counted from 1. The script
    // that answers the edit form is in place before the button is clicked, because the form opens
    // during the click.
    Unit1::TfrmGrid& window = CreateAndShow();
    window.SelectRow(1);
    ScriptedUser user({[](QDialog& form) {
        Unit4::FormEdit->txtReminderText->setText(QStringLiteral("Pay the rent"));
        press("btnSaveRec")(form);
    }});
    window.btnEdit->click();
    // The window has to be gone before the next command works on the same data file. The reference
    // to it is not valid after this.
    window_.reset();

    const Outcome second = run({QStringLiteral("--export-ics"), QStringLiteral("-")});
    EXPECT_EQ(uidOf(second.out, QStringLiteral("Pay the rent")), uid);
    // Still two UIDs, so the rename changed a reminder in place and did not add one.
    EXPECT_EQ(second.out.count(QStringLiteral("\r\nUID:")), 2);

    // The first export brings the old name back to that reminder, and only to it; again, it
    // changes nothing.
    const Outcome back = run({QStringLiteral("--import-ics"), QStringLiteral("first.ics")});
    // The renamed reminder is the one updated, and the "garage" one is the one unchanged. An
    // import that lost track of the UID would report an addition here.
    EXPECT_EQ(back.out, QStringLiteral("Imported first.ics: 0 added, 1 updated, 1 unchanged, 0 made one-time, 0 skipped\n"))
        << back.err.toStdString();
    const std::string bytes = ReadFile(data);
    const Outcome again = run({QStringLiteral("--import-ics"), QStringLiteral("first.ics")});
    EXPECT_EQ(again.out, QStringLiteral("Imported first.ics: 0 added, 0 updated, 2 unchanged, 0 made one-time, 0 skipped\n"));
    // Nothing to change means that the file's bytes stay the same, not merely its reminders.
    EXPECT_EQ(ReadFile(data), bytes);
    const auto records = ReadDataFile();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].ReminderText.view(), "Pay rent");
    EXPECT_EQ(records[1].Notes.view(), "garage");
    // Ties the UID read from the exported text to the first record in the file, which confirms
    // that the title lookup picked the right one of the two "Pay rent" events.
    EXPECT_EQ(Common::ReminderUid(Common::IdentityOf(records[0])), uid.toStdString());
}
