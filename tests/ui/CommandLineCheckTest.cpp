// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line check, end to end: the real program started with "C" in a scratch directory,
// the user played through its test hook, the data file read back afterwards.

#include "UiTestSupport.h"

#include "Common/Gui/TestHook.h"
#include "PdfText.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <map>
#include <string_view>

using namespace TestSupport;

namespace {

// What one run left behind apart from its files. The exit code stays at -1 unless the program
// ended normally, so a crash or a killed run cannot pass for an exit with 0.
struct Outcome {
    int exitCode = -1;
    QStringList shown;   // one line per form or message box, as the test hook writes them
    QString errors;      // standard error
};

// The tests play the user through check(), which gives the program an offscreen platform. Those
// about a missing display cannot use it and start their own QProcess with the environment from
// WithoutDisplay(). The program works in dir_, while the tests mostly name the data file by its
// relative name, so both rely on the test process having dir_ as its current directory.
class CommandLineCheckTest : public UiTest {
protected:
    // Runs the program to its end and collects what it wrote. The script is a comma-separated list
    // of answers, used up in the order in which forms and boxes ask for one: "yes,btnAck" says yes
    // to a confirmation and then presses btnAck on the next form.
    Outcome check(const QString& script, const QStringList& args = {QStringLiteral("C")},
                  const QString& programFile = QStringLiteral(QUORVEL_EXE),
                  const std::map<QString, QString>& environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUORVEL_TEST_SCRIPT"), script);
        // The program takes this as today's date. The dates and day counts expected by the tests
        // are worked out from it, so changing it means working them out again.
        env.insert(QStringLiteral("QUORVEL_TEST_TODAY"), QStringLiteral("01/15/2025"));
        // Inserted last, so that a value given by the caller replaces one set above or inherited
        // from the system.
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(dir_.path().string()));
        program.start(programFile, args);
        // False after 30 seconds, and also when the program could not be started. The second wait
        // lets the killed process end before its output is read. ADD_FAILURE is used because a
        // fatal ASSERT cannot stand in a function that returns a value; the test goes on with
        // whatever was collected.
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        Outcome out;
        if (program.exitStatus() == QProcess::NormalExit)
            out.exitCode = program.exitCode();
        // Skipping empty parts drops the piece after the last newline, so shown.size() is the
        // number of forms and boxes. A message of several lines still takes one entry, since its
        // line breaks arrive as a written-out backslash and r.
        out.shown = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        out.errors = QString::fromUtf8(program.readAllStandardError());
        return out;
    }
};

TEST_F(CommandLineCheckTest, FileHoldsExactlyWhatTheUserChose)
{
    // Four records with four fates on 01/15/2025: the first is past its end date and is deleted on
    // request, the second is acknowledged and moves, the third is not due until 02/01 and the
    // fourth is ignored and stays as it is.
    const auto expired = MakeRecord({.text = "Old bill", .end = "01/01/2025"});
    const auto weekly = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
    const auto later = MakeRecord({.text = "Not yet", .start = "02/01/2025"});
    const auto ignored = MakeRecord({.text = "Call mother", .start = "01/14/2025"});
    WriteDataFile({expired, weekly, later, ignored});

    // Three answers for four records: "Not yet" is not shown and so uses none up. An answer too
    // many or too few here would shift the later ones to the wrong form.
    const Outcome out = check(QStringLiteral("yes,btnAck,btnIgn"));

    EXPECT_EQ(out.exitCode, 0);
    // The number at the end of a Form3 line counts days: 0 for the reminder of 01/15, 1 for the
    // one of 01/14.
    EXPECT_EQ(out.shown, QStringList({
                             "Confirmation: Reminder for 01/15/2025:\\r\\rOld bill\\r\\r\\rThis reminder is past its "
                             "end date. Do you wish to delete this reminder at this time?",
                             "Form3: 01/15/2025 | Water the plants |   0",
                             "Form3: 01/14/2025 | Call mother |   1",
                         }));
    // Weekly, so acknowledging adds seven days: 01/15 becomes 01/22. The deleted record is gone
    // from the expected bytes and the others keep their order.
    auto moved = weekly;
    moved.StartDate = "01/22/2025";
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({moved, later, ignored}));
}

// An acknowledged task has moved on from today and is not shown again in the same run; an
// Event Notice that the run caught up is shown for the date it has reached.
TEST_F(CommandLineCheckTest, AfterAMoveTheRunGoesOnAndShowsTheNewDate)
{
    // One day of notice makes this the hard case. Once moved to 01/16 the task would already be
    // within its notice on 01/15, yet the run must not show it a second time.
    const auto task = MakeRecord({.text = "Take out the bins", .start = "01/12/2025", .frequency = Common::frDaily,
                                  .type = Common::rtTaskReminder, .noticeDays = 1});
    const auto notice = MakeRecord({.text = "Pension paid", .start = "01/12/2025", .frequency = Common::frDaily,
                                    .type = Common::rtEventNotice});
    WriteDataFile({task, notice});

    const Outcome out = check(QStringLiteral("btnAck,btnIgn"));

    EXPECT_EQ(out.exitCode, 0);
    // The task shows 4, which is the three days from 01/12 to 01/15 plus its one day of notice.
    // The notice has been brought from 01/12 to 01/15 before it is shown, so it counts 0.
    EXPECT_EQ(out.shown, QStringList({
                             "Form3: 01/12/2025 | Take out the bins |   4",
                             "Form3: 01/15/2025 | Pension paid |   0",
                         }));
    // The task goes to 01/16, the first daily date after today, and not to 01/13, one step after
    // its old date.
    auto taskMoved = task;
    taskMoved.StartDate = "01/16/2025";
    // The notice was answered with btnIgn, but the date it had been caught up to is saved all the
    // same.
    auto noticeMoved = notice;
    noticeMoved.StartDate = "01/15/2025";
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({taskMoved, noticeMoved}));
}

TEST_F(CommandLineCheckTest, StopEndsTheRunAndKeepsTheRest)
{
    const auto first = MakeRecord({.text = "First", .frequency = Common::frWeekly});
    const auto second = MakeRecord({.text = "Second", .frequency = Common::frWeekly});
    WriteDataFile({first, second});

    // The only answer goes to the first form. The second reminder is due as well, so its absence
    // from the shown lines comes from the stop, and neither record may have moved.
    const Outcome out = check(QStringLiteral("btnStop"));

    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.shown, QStringList({"Form3: 01/15/2025 | First |   0"}));
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({first, second}));
}

TEST_F(CommandLineCheckTest, EditFormIsCreatedOnTheSpot)
{
    const auto rec = MakeRecord({.text = "Dentist"});
    WriteDataFile({rec});

    // btnEdit opens the edit form over the reminder, btnCancel closes that form without a change,
    // and the reminder then comes back and needs an answer of its own, btnIgn.
    const Outcome out = check(QStringLiteral("btnEdit,btnCancel,btnIgn"));

    EXPECT_EQ(out.exitCode, 0);
    // Fatal, because the lines below index into the list and must not run on a shorter one.
    ASSERT_EQ(out.shown.size(), 3);
    EXPECT_EQ(out.shown[0], QStringLiteral("Form3: 01/15/2025 | Dentist |   0"));
    // Only the name of the form is held fast here; what it writes after that is left open.
    EXPECT_TRUE(out.shown[1].startsWith(QLatin1String("FormEdit: "))) << out.shown[1].toStdString();
    EXPECT_EQ(out.shown[2], QStringLiteral("Form3: 01/15/2025 | Dentist |   0"));
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({rec}));
}

// A script naming a button the form does not have fails, instead of closing the form.
TEST_F(CommandLineCheckTest, UnknownButtonInTheScriptFailsTheRunAndSavesNothing)
{
    const auto expired = MakeRecord({.text = "Old bill", .end = "01/01/2025"});
    const auto weekly = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
    WriteDataFile({expired, weekly});

    // The "yes" agrees to delete the expired record before the wrong button name is reached. As
    // the file must still hold both records at the end, a deletion may not be written as soon as
    // it is confirmed.
    const Outcome out = check(QStringLiteral("yes,btnAcknowledge"));

    EXPECT_EQ(out.exitCode, Gui::UnknownButtonExitCode);
    EXPECT_TRUE(out.errors.contains(QLatin1String("Form3 has no button \"btnAcknowledge\""))) << out.errors.toStdString();
    // The confirmation and the reminder. The form is written to the output before its button is
    // looked up, so the line is there even though the answer fails.
    ASSERT_EQ(out.shown.size(), 2);
    EXPECT_EQ(out.shown[1], QStringLiteral("Form3: 01/15/2025 | Water the plants |   0"));
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({expired, weekly}));
}

TEST_F(CommandLineCheckTest, AnyFirstArgumentStartingWithCSelectsTheCheck)
{
    // Upper and lower case, a real word and a meaningless one: only the first letter counts.
    for (const char* arg : {"C", "c", "check", "Cxyz"}) {
        SCOPED_TRACE(arg);
        const auto later = MakeRecord({.text = "Not yet", .start = "02/01/2025"});
        WriteDataFile({later});
        const Outcome out = check(QString(), {QLatin1String(arg)});
        EXPECT_EQ(out.exitCode, 0);
        // The record is not due before 02/01, so the check ends with this box. The box is also the
        // proof that the argument selected the check.
        EXPECT_EQ(out.shown, QStringList({"Information: There are no current reminders."}));
        EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({later}));
    }
}

TEST_F(CommandLineCheckTest, WithoutADataFileAnEmptyOneIsCreatedAndNothingShown)
{
    const Outcome out = check(QString());
    EXPECT_EQ(out.exitCode, 0);
    // Unlike a file in which nothing is due, a file that did not exist brings up no box at all.
    EXPECT_TRUE(out.shown.isEmpty()) << out.shown.join(u'\n').toStdString();
    // Fatal, since file_size throws when the file is missing.
    ASSERT_TRUE(std::filesystem::exists(Common::DataFileName));
    EXPECT_EQ(std::filesystem::file_size(Common::DataFileName), 0u);
}

// The environment of the test process without what could lead Qt to a display. QT_QPA_PLATFORM
// goes too: a platform such as offscreen, set where the tests run, would let the program start
// with no display. The result is a copy, so the test process keeps its own variables.
QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QLatin1String(name));
    return env;
}

TEST_F(CommandLineCheckTest, InformationalOptionsAnswerWithoutADisplay)
{
    struct Case { const char* arg; const char* firstLine; };
    for (const Case& c : {Case{"--version", "quorvel 3.0.0.4"}, Case{"--help", "Usage: quorvel [C]"}}) {
        SCOPED_TRACE(c.arg);
        const QProcessEnvironment env = WithoutDisplay();
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(dir_.path().string()));
        program.start(QStringLiteral(QUORVEL_EXE), {QLatin1String(c.arg)});
        // If this fails the test returns at once, and the destructor of QProcess kills a program
        // that is still running.
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        // Takes the text before the first newline, so the help may go on for more lines without
        // being compared.
        EXPECT_EQ(out.section(u'\n', 0, 0), QLatin1String(c.firstLine));
        EXPECT_TRUE(out.endsWith(u'\n'));
        EXPECT_TRUE(program.readAllStandardError().isEmpty());
        // No window, so no start-up either: no data file is made.
        EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    }
}

// The program file copied away from its library: what needs no window is answered all the same,
// and everything else says in one line what could not be loaded.
TEST_F(CommandLineCheckTest, WithoutItsLibraryTheProgramFileAnswersWhatNeedsNoWindow)
{
    // A folder holding nothing but the program file, so a library looked for relative to the
    // program is not found.
    const std::filesystem::path alone = dir_.path() / "elsewhere" / "quorvel";
    std::filesystem::create_directory(alone.parent_path());
    // The file's permissions are copied along with its contents, which keeps the copy executable.
    std::filesystem::copy_file(QUORVEL_EXE, alone);
    // With today set to 01/15, the first file has nothing due and the second has. That decides
    // whether --notify can finish without the library (code 0) or has to load it and fails (code
    // 1).
    const std::string notDue = RecordBytes({MakeRecord({.text = "Not yet", .start = "02/01/2025"})});
    const std::string due = RecordBytes({MakeRecord({.text = "Dentist"})});
    const struct {
        const char* proves;
        std::string file;
        QStringList args;
        int code;
        const char* said;   // the start of standard output for 0, else of standard error
    } cases[] = {
        {"version", notDue, {"--version"}, 0, "quorvel 3.0.0.4\n"},
        {"help", notDue, {"--help"}, 0, "Usage: quorvel [C]\n"},
        {"unknown option", notDue, {"--bogus"}, 2, "quorvel: unknown option --bogus"},
        {"nothing due", notDue, {"--notify"}, 0, ""},
        {"something due", due, {"--notify"}, 1, "quorvel: cannot load the program's library: "},
        {"the check", notDue, {"C"}, 1, "quorvel: cannot load the program's library: "},
        {"a calendar command", notDue, {"--export-ics", "-"}, 1, "quorvel: cannot load the program's library: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proves);
        WriteFile(Common::DataFileName, c.file);
        // Not run through check(), whose offscreen platform would hide a missing display. The test
        // hook's variables are therefore set here again.
        QProcessEnvironment env = WithoutDisplay();
        env.insert(QStringLiteral("QUORVEL_TEST_SCRIPT"), QString());
        env.insert(QStringLiteral("QUORVEL_TEST_TODAY"), QStringLiteral("01/15/2025"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(dir_.path().string()));
        program.start(QString::fromStdString(alone.string()), c.args);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.code);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        // Compares only as many characters as the expected text has, because the lines on a failed
        // load go on with a path and a reason that are looked at separately below.
        EXPECT_EQ((c.code == 0 ? out : err).left(int(qstrlen(c.said))), QLatin1String(c.said))
            << out.toStdString() << err.toStdString();
        // The two streams exclude each other: an answer leaves standard error empty, and a failure
        // leaves standard output empty.
        EXPECT_TRUE((c.code == 0 ? err : out).isEmpty());
        // Code 2 also stands for a failure, but of the command line, so its message has nothing to
        // say about the library.
        if (c.code == 1) {
            // One line, naming where it looked and why it failed.
            EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
            EXPECT_TRUE(err.contains(QLatin1String("/elsewhere/"))) << err.toStdString();
            EXPECT_TRUE(err.contains(QLatin1String("libquorvel-gui.so: cannot open"))) << err.toStdString();
        }
        EXPECT_EQ(ReadFile(Common::DataFileName), c.file);
    }
}

// The program laid out as installed in a folder of the test's own, its library and modules copied
// there: a print and the calendar commands load their module from beside the library, and a
// module that is missing or damaged is named with the reason, leaving the data file as it was.
TEST_F(CommandLineCheckTest, ModulesLoadFromBesideTheLibraryAndOneThatCannotSaysWhy)
{
    namespace fs = std::filesystem;
    const fs::path program = dir_.path() / "installed" / "bin" / "quorvel";
    // The build gives the library's place relative to the program's folder. The path is normalised
    // because paths built from it are later compared as text with those in the program's messages,
    // where a leftover ".." would make a difference.
    const fs::path library = (program.parent_path() / QUORVEL_GUI_FROM_PROGRAM).lexically_normal();
    // The built modules lie beside the built library and are copied from here.
    const fs::path built = fs::path(QUORVEL_GUI_LIBRARY_FILE).parent_path();
    fs::create_directories(program.parent_path());
    fs::create_directories(library.parent_path());
    fs::copy_file(QUORVEL_EXE, program);
    fs::copy_file(QUORVEL_GUI_LIBRARY_FILE, library);
    const fs::path pdf = dir_.path() / "page.pdf";
    const fs::path ics = dir_.path() / "out.ics";
    // Due today and without its calendar identity yet, which an export would save first.
    WriteDataFile({MakeRecord({.text = "Dentist"})});
    // Kept as bytes so that the cases below can start from the same file; a successful export may
    // have changed it.
    const std::string records = ReadFile(Common::DataFileName);
    WriteFile(dir_.path() / "picnic.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                                        "DTSTART;VALUE=DATE:20250704\r\nSUMMARY:Picnic\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");

    enum class Module { There, Missing, Damaged };
    const struct {
        const char* proves;
        const char* module;
        Module state;
        QStringList args;
        QString script;
        int code;
        // %1 is replaced by the full path of the case's module. Empty means that the command
        // succeeds.
        QString said;   // the line of the box, or of standard error
    } cases[] = {
        {"a print", "libquorvel-print.so", Module::There, {"C"}, "btnPrint", 0, {}},
        {"a print without its module", "libquorvel-print.so", Module::Missing, {"C"}, "btnPrint", 0,
         "Error: Cannot load %1: cannot open shared object file: No such file or directory"},
        {"an export", "libquorvel-calendar.so", Module::There, {"--export-ics", "out.ics"}, {}, 0, {}},
        {"an export without its module", "libquorvel-calendar.so", Module::Missing, {"--export-ics", "out.ics"}, {},
         1, "quorvel: Cannot load %1: cannot open shared object file: No such file or directory"},
        {"an import with a damaged module", "libquorvel-calendar.so", Module::Damaged,
         {"--import-ics", "picnic.ics"}, {}, 1, "quorvel: Cannot load %1: file too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proves);
        for (const char* module : {"libquorvel-print.so", "libquorvel-calendar.so"}) {
            // Removed first, because copy_file fails when its target exists and the case before
            // may have left a good or a damaged module here.
            fs::remove(library.parent_path() / module);
            // The module that the case is not about is copied in regardless, so a failure can only
            // come from the named one. The string_view makes this a comparison of characters; two
            // const char pointers would be compared by address.
            if (module != std::string_view(c.module) || c.state == Module::There)
                fs::copy_file(built / module, library.parent_path() / module);
            else if (c.state == Module::Damaged)
                WriteFile(library.parent_path() / module, "no library");
        }
        // Left over from an earlier case, these files would upset the checks below that no page or
        // calendar was written.
        fs::remove(pdf);
        fs::remove(ics);
        WriteFile(Common::DataFileName, records);

        // The extra variable names the PDF that a print goes to. The calendar commands get it as
        // well, to no effect on what is checked.
        const Outcome out = check(c.script, c.args, QString::fromStdString(program.string()),
                                  {{"QUORVEL_TEST_PRINT_TO", QString::fromStdString(pdf.string())}});
        EXPECT_EQ(out.exitCode, c.code) << out.errors.toStdString();
        const QString where = QString::fromStdString((library.parent_path() / c.module).string());
        if (c.args[0] == QLatin1String("C")) {
            ASSERT_FALSE(out.shown.isEmpty());
            // The box between the page printed or not and the reminder shown again.
            EXPECT_EQ(out.shown.size(), c.said.isEmpty() ? 2 : 3) << out.shown.join(u'\n').toStdString();
            if (c.said.isEmpty()) {
                // Exactly one, so neither an empty page nor a reminder printed twice passes.
                EXPECT_EQ(ReadPdf(QString::fromStdString(pdf.string())).count(QStringLiteral("Dentist")), 1);
            } else {
                EXPECT_EQ(out.shown[1].toStdString(), c.said.arg(where).toStdString());
                EXPECT_FALSE(fs::exists(pdf));
            }
        } else if (c.said.isEmpty()) {
            // The data file is not compared here, because a successful export may save the
            // record's new calendar identity.
            EXPECT_TRUE(ReadFile(ics).starts_with("BEGIN:VCALENDAR")) << ReadFile(ics);
        } else {
            // The whole of standard error is compared, so a second message would fail the test
            // too.
            EXPECT_EQ(out.errors.toStdString(), (c.said.arg(where) + u'\n').toStdString());
            EXPECT_FALSE(fs::exists(ics));
            EXPECT_EQ(ReadFile(Common::DataFileName), records);
        }
    }
}

TEST_F(CommandLineCheckTest, AnUnknownOptionGetsOneLineAndExitCode2)
{
    WriteDataFile({MakeRecord({.text = "Dentist"})});
    const std::string before = ReadFile(Common::DataFileName);
    // An unknown option alone, after the check and after a known command. In the last two the
    // valid part must not run either, which the unchanged data file and the empty standard output
    // show.
    for (const QStringList& args : {QStringList{"--bogus"}, QStringList{"C", "--chek"}, QStringList{"--export-ics=x", "--frobnicate"}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        QProcess program;
        program.setProcessEnvironment(WithoutDisplay());
        program.setWorkingDirectory(QString::fromStdString(dir_.path().string()));
        program.start(QStringLiteral(QUORVEL_EXE), args);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 2);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
        // Only up to the dashes, as the option named differs from case to case.
        EXPECT_TRUE(err.startsWith(QLatin1String("quorvel: unknown option --"))) << err.toStdString();
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
        EXPECT_EQ(ReadFile(Common::DataFileName), before);
    }
}

TEST_F(CommandLineCheckTest, WithoutADisplayOneLineSaysSoAndTheFileIsLeftAlone)
{
    const auto rec = MakeRecord({.text = "Dentist"});
    WriteDataFile({rec});
    // A null display leaves DISPLAY unset, and empty args ask for the main window.
    struct Case { const char* display; QStringList args; };
    // No display at all, and one named that does not answer; the window and the check alike.
    for (const Case& c : {Case{nullptr, {}}, Case{nullptr, {"C"}}, Case{":9999", {}}}) {
        SCOPED_TRACE(c.display ? c.display : "no DISPLAY");
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcessEnvironment env = WithoutDisplay();
        if (c.display)
            env.insert(QStringLiteral("DISPLAY"), QLatin1String(c.display));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString(dir_.path().string()));
        program.start(QStringLiteral(QUORVEL_EXE), c.args);
        // This also catches a program that opens its dialogs where nobody sees them, since it
        // would not end by itself.
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.endsWith(u'\n'));
        EXPECT_TRUE(err.contains(QLatin1String("graphical display"))) << err.toStdString();
        // Advice that works without a display: the check's dialogs would wait unseen for ever.
        for (const char* works : {"quorvel --notify", "--export-ics", "--sync"})
            EXPECT_TRUE(err.contains(QLatin1String(works))) << err.toStdString();
        EXPECT_FALSE(err.contains(QLatin1String("offscreen"))) << err.toStdString();
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
        EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({rec}));
    }
}

// Without a display --notify still tells what is due, every one of them, on its output (in a
// terminal, say), and remembers nothing: the desktop's notice is still to come.
TEST_F(CommandLineCheckTest, WithoutADisplayNotifyTellsWhatIsDueOnItsOutput)
{
    // Eight records, seven of them due: "Not yet" is left out of the count. "Old bill" stands
    // before the payment in the file but after it in the expected output, which goes by date,
    // 01/14 before 01/15. The byte \x80 is the euro sign in Windows-1252 and must come out as
    // UTF-8; the space after it ends the escape, which would otherwise take in further hex digits.
    std::vector<Common::TReminderRec> due = {MakeRecord({.text = "Not yet", .start = "02/01/2025"}),
                                             MakeRecord({.text = "Old bill", .end = "01/10/2025"}),
                                             MakeRecord({.text = "Pay 20 \x80 to Ann", .start = "01/14/2025"})};
    // Five days of notice make all of these due on 01/15, the last being four days ahead. The days
    // have two digits, so the dates need no padding.
    for (int day = 15; day <= 19; ++day)
        due.push_back(MakeRecord({.text = "Day " + std::to_string(day), .start = "01/" + std::to_string(day) + "/2025",
                                  .noticeDays = 5}));
    const struct {
        const char* proves;
        std::string file;
        int code;
        QString out, err;
    } cases[] = {
        {"due", RecordBytes(due), 0,
         QStringLiteral("7 reminders due\nPay 20 € to Ann, 01/14/2025\nOld bill, 01/15/2025, past its end date\n"
                        "Day 15, 01/15/2025\nDay 16, 01/16/2025\nDay 17, 01/17/2025\nDay 18, 01/18/2025\n"
                        "Day 19, 01/19/2025\n"),
         {}},
        {"another version", RecordBytes({MakeRecord({.text = "Dentist", .version = 1})}), 1, {},
         QStringLiteral("quorvel: ") + QLatin1String(Common::WrongVersionMessage.data()) + u'\n'},
    };
    for (const auto& c : cases) {
        // The cast gives both elements the same type; a bare nullptr beside a string literal would
        // leave the type of the list undeducible.
        for (const char* display : {static_cast<const char*>(nullptr), ":9999"}) {
            SCOPED_TRACE(c.proves);
            SCOPED_TRACE(display ? display : "no DISPLAY");
            WriteFile(Common::DataFileName, c.file);
            QProcessEnvironment env = WithoutDisplay();
            if (display)
                env.insert(QStringLiteral("DISPLAY"), QLatin1String(display));
            env.insert(QStringLiteral("QUORVEL_TEST_SCRIPT"), QString());
            env.insert(QStringLiteral("QUORVEL_TEST_TODAY"), QStringLiteral("01/15/2025"));
            // Points the program's state folder into the scratch directory. Anything remembered
            // would show up there, where the last check of the loop looks for it, and not in the
            // home directory of whoever runs the tests.
            env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString((dir_.path() / "state").string()));
            QProcess program;
            program.setProcessEnvironment(env);
            program.setWorkingDirectory(QString::fromStdString(dir_.path().string()));
            program.start(QStringLiteral(QUORVEL_EXE), {QStringLiteral("--notify")});
            ASSERT_TRUE(program.waitForFinished(30000));
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), c.code);
            EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()).toStdString(), c.out.toStdString());
            EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()).toStdString(), c.err.toStdString());
            EXPECT_EQ(ReadFile(Common::DataFileName), c.file);
            EXPECT_FALSE(std::filesystem::exists(dir_.path() / "state"));
        }
    }
}

TEST_F(CommandLineCheckTest, ARecordOfAnotherVersionStopsTheCheckBeforeAnyChange)
{
    // Both reminders are due and the first expired: a run would change the file.
    const std::string file = RecordBytes({MakeRecord({.text = "Expired", .end = "01/01/2025"}),
                                          MakeRecord({.text = "Old", .version = 1})});
    // The file name is written out here and not taken from Common::DataFileName. Should the
    // constant change, the program would not find this file, no message would appear and the test
    // would fail.
    WriteFile(dir_.path() / "Quorvdat.Dat", file);

    // The "yes" is there for the deletion of the expired record. If the run got that far, the
    // confirmation would be among the shown lines and the record gone from the file.
    const Outcome out = check(QStringLiteral("yes"));
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.shown, QStringList({QStringLiteral("Message: ") + QString::fromLatin1(Common::WrongVersionMessage)}));
    EXPECT_EQ(ReadFile(dir_.path() / "Quorvdat.Dat"), file);
}

} // namespace

// Two commands at once would run only the first: neither runs, and one line says why.
TEST_F(CommandLineCheckTest, TwoCommandsAtOnceGetOneLineAndExitCode2)
{
    WriteDataFile({MakeRecord({.text = "Dentist"})});
    const std::string before = ReadFile(Common::DataFileName);
    // A complete calendar with one event, so that an import would succeed and change the data
    // file. The unchanged file then proves that the command was refused and not that it failed.
    const std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                                 "DTSTART;VALUE=DATE:20250704\r\nSUMMARY:Picnic\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    WriteFile("a.ics", calendar);
    WriteFile("b.ics", calendar);
    // The same command given twice is reported as "twice"; two different ones are named in the
    // order given. The check's plain C counts as a command like the options do.
    const struct {
        QStringList args;
        const char* said;
    } cases[] = {
        {{"--import-ics", "a.ics", "--import-ics", "b.ics"}, "quorvel: --import-ics twice"},
        {{"--notify", "--export-ics", "out.ics"}, "quorvel: --notify and --export-ics"},
        {{"--export-ics", "out.ics", "--import-ics", "a.ics"}, "quorvel: --export-ics and --import-ics"},
        {{"C", "--import-ics", "a.ics"}, "quorvel: C and --import-ics"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess program;
        program.setProcessEnvironment(WithoutDisplay());
        program.setWorkingDirectory(QString::fromStdString(dir_.path().string()));
        program.start(QStringLiteral(QUORVEL_EXE), c.args);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()),
                  QLatin1String(c.said) + QLatin1String(": give one command at a time (quorvel --help lists them)\n"));
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
        EXPECT_EQ(ReadFile(Common::DataFileName), before);
        // Two of the cases ask for this export, once as the second command and once as the first,
        // so neither position may let it through.
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out.ics"));
    }
}
