// SPDX-License-Identifier: GPL-3.0-or-later
// The list's sync commands through the real window and the real sync program, against a
// Xandikos server started here on a free port of 127.0.0.1; the results read off the boxes,
// the grid and the data file.

#include "MainWindowTestSupport.h"

#include "Common/ReminderIdentity.h"
#include "Unit1/CalendarSync.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <QUuid>

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

using namespace TestSupport;

namespace {

// Port 0 lets the system pick a free one. The probe gives the port up on return, so a server can
// take it; until one does, a connection to it is refused, which the test of a server that is down
// relies on.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Starts a real server for each test, with its storage in the test's folder, and skips the test if
// the server isn't installed or won't start. A derived fixture swaps the server by overriding its
// name and its arguments.
class CalendarSyncTest : public MainWindowTestBase {
protected:
    void SetUp() override
    {
        MainWindowTestBase::SetUp();
        // SetUp runs after construction, so these virtual calls reach a derived fixture's
        // versions.
        const QString program = QStandardPaths::findExecutable(QLatin1String(serverName()));
        if (program.isEmpty())
            GTEST_SKIP() << serverName() << " is not installed";
        // The sync program's settings go to the test's folder, and no keyring is reached.
        for (const auto& [name, value] : {std::pair{"XDG_CONFIG_HOME", dir_.path() / "config"},
                                          std::pair{"DBUS_SESSION_BUS_ADDRESS", dir_.path() / "no-bus"}}) {
            // The old value is kept before it is replaced. qgetenv returns a null array for a
            // variable that isn't set, which lets TearDown tell "unset" from "set but empty".
            previousEnvironment_.emplace_back(name, qgetenv(name));
            // A D-Bus address needs its transport in front, so the path becomes "unix:path=" and
            // the file's name. No socket is made there, so a connection to the bus fails. The
            // configuration folder is a plain path.
            const std::string text = (std::string_view(name) == "DBUS_SESSION_BUS_ADDRESS" ? "unix:path=" : "")
                                   + value.string();
            qputenv(name, text.c_str());
        }
        // The port must be chosen before serverArguments is called, as the arguments contain it.
        port_ = freePort();
        server_.setProgram(program);
        server_.setArguments(serverArguments());
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.setStandardErrorFile(QProcess::nullDevice());
        server_.start();
        // The server needs a moment before it listens, so the port is tried until a connection
        // succeeds. 400 rounds of up to 50 ms for connecting and 25 ms of sleep make 30 seconds at
        // most; a server that has already quit ends the loop early.
        for (int i = 0; i < 400 && server_.state() != QProcess::NotRunning; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            if (probe.waitForConnected(50))
                return;
            QThread::msleep(25);
        }
        GTEST_SKIP() << serverName() << " did not start";
    }
    void TearDown() override
    {
        // TearDown also runs after a skip in SetUp, so each step here has to work when the server
        // was never started and the environment never changed.
        Unit1::SetCalendarAccountDialogForTesting(nullptr);
        // Stopped before the base class cleans up, since the server's storage lies in the test's
        // folder.
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished(10000);
        }
        for (const auto& [name, value] : previousEnvironment_) {
            // A variable that did not exist before is removed again and not left behind as an
            // empty one, as programs can treat the two differently.
            if (!value.isNull())
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        MainWindowTestBase::TearDown();
    }

    virtual const char* serverName() const { return "xandikos"; }
    virtual QStringList serverArguments() const
    {
        return {QStringLiteral("-d"), QString::fromStdString((dir_.path() / "store").string()), QStringLiteral("--defaults"),
                QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port_)};
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
    // The calendar on the server in which the synced reminders end up, one file for each.
    // editThere builds its addresses from it.
    QString collection() const { return base() + QStringLiteral("user/calendars/quorvel/"); }

    // The records must be on disk before the window opens and reads them.
    void open(const std::vector<Common::TReminderRec>& records)
    {
        WriteDataFile(records);
        window = &CreateAndShow();
        Gui::MessageBoxScript::clear();
    }

    // Answers with an address alone, without user or password, and pays no heed to the account
    // that the dialog would have shown.
    void answerDialog(const QString& url)
    {
        Unit1::SetCalendarAccountDialogForTesting([url](const Unit1::CalendarAccount&) {
            return std::optional<Unit1::CalendarAccount>({url, {}, {}});
        });
    }

    void choose(const char* name) { window->findChild<QAction*>(QLatin1String(name))->trigger(); }

    // Sorted, unlike the grid itself: after a sync the tests care which reminders are there, not
    // where. The expected lists are therefore in alphabetical order.
    QStringList gridTexts() const
    {
        QStringList rows;
        for (int r = 0; r < window->StringGrid1->rowCount(); ++r)
            rows << window->StringGrid1->item(r, 0)->text();
        rows.sort();
        return rows;
    }

    // Returns a copy and empties the record, so each call gives just the boxes since the last one.
    QList<Gui::ShownBox> takeBoxes()
    {
        QList<Gui::ShownBox> shown = Gui::MessageBoxScript::shown();
        Gui::MessageBoxScript::clear();
        return shown;
    }

    // The other client: rewrites an event's title on the server, as a phone would.
    void editThere(const QString& from, const QString& to)
    {
        QNetworkAccessManager network;
        // Turns a network request into a blocking one. The loop is entered only if the reply is
        // still open, since a finished signal that has already gone by would never end it.
        // deleteLater acts when control is back in an event loop, so the reply can still be read
        // here.
        auto wait = [](QNetworkReply* reply) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            if (!reply->isFinished())
                loop.exec();
            reply->deleteLater();
            return reply->readAll();
        };
        // The server's file names come from the reminders' UIDs, so the local data file serves as
        // the index: each record's event is fetched until one with the title turns up. The
        // reminder must have been synced before, or there is no event to find.
        for (const Common::TReminderRec& r : ReadDataFile()) {
            const QUrl url(collection() + QString::fromStdString(Common::ReminderUid(Common::IdentityOf(r)))
                           + QStringLiteral(".ics"));
            QByteArray event = wait(network.get(QNetworkRequest(url)));
            // The line end belongs to the search, so "Rent" doesn't match an event already called
            // "Rent (phone)". An error page for a missing event has no such line and is passed
            // over too.
            if (!event.contains("SUMMARY:" + from.toUtf8() + "\r\n"))
                continue;
            event.replace("SUMMARY:" + from.toUtf8(), "SUMMARY:" + to.toUtf8());
            QNetworkRequest put(url);
            // Tells the server that the body is a calendar object, as CalDAV expects of what is
            // put into a calendar.
            put.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/calendar"));
            wait(network.put(put, event));
            return;
        }
        FAIL() << "no event " << from.toStdString() << " on the server";
    }

    // The first reminder, "Rent", synced and then renamed both on the server and here, so that
    // the next sync finds it changed on both sides; `alsoHere` is added here besides.
    void renameRentOnBothSides(const std::vector<Common::TReminderRec>& alsoHere = {})
    {
        // The first sync gives both sides a common state. Without it, the later edits would look
        // like two separate reminders and not like one changed twice.
        answerDialog(base());
        choose("mnuSyncWithCalendar");
        takeBoxes();
        editThere(QStringLiteral("Rent"), QStringLiteral("Rent (phone)"));
        // Read again after the sync and the edit on the server, so that the records written back
        // carry the identities under which they were synced. "Rent" has to be the first record.
        std::vector<Common::TReminderRec> here = ReadDataFile();
        here[0].ReminderText = "Rent (here)";
        here.insert(here.end(), alsoHere.begin(), alsoHere.end());
        // Written straight to the data file while the window is open, so the next sync has to take
        // its reminders from the file.
        WriteDataFile(here);
    }

    Unit1::TfrmGrid* window = nullptr;
    QProcess server_;
    quint16 port_ = 0;
    // Values to restore in TearDown; a null one stands for a variable that wasn't set.
    std::vector<std::pair<const char*, QByteArray>> previousEnvironment_;
};

// The full report of a sync that found both sides equal. The tests use it after a sync to prove
// that nothing was left to do.
const QString Unchanged =
    QStringLiteral("0 added here, 0 added there, 0 updated here, 0 updated there, 0 deleted here, 0 deleted there, "
                   "0 conflicts");

TEST_F(CalendarSyncTest, FirstSyncFromTheMenuSendsEveryReminderAndSyncNowThenChangesNothing)
{
    open({MakeRecord({.text = "One"}), MakeRecord({.text = "Two"})});
    answerDialog(base());
    choose("mnuSyncWithCalendar");
    auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, Gui::BoxKind::Information);
    EXPECT_EQ(boxes[0].text, QStringLiteral("0 added here, 2 added there, 0 updated here, 0 updated there, "
                                            "0 deleted here, 0 deleted there, 0 conflicts"));
    // Taken after the first sync and not before, as the claim is that the second one leaves the
    // file untouched.
    const std::string saved = ReadFile(Common::DataFileName);

    // The second command must use the account from the first. A dialog that opens anyway fails the
    // test, and the empty answer stands for Cancel.
    Unit1::SetCalendarAccountDialogForTesting([](const Unit1::CalendarAccount&) {
        ADD_FAILURE() << "Sync now asked for the calendar again";
        return std::nullopt;
    });
    choose("mnuSyncNow");
    boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, Unchanged);
    EXPECT_EQ(ReadFile(Common::DataFileName), saved);
    EXPECT_EQ(gridTexts(), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
}

TEST_F(CalendarSyncTest, AConflictOffersTheThreeChoicesAndKeepBothListsBoth)
{
    open({MakeRecord({.text = "Rent"}), MakeRecord({.text = "Oil"})});
    // "Gas" is added here after the first sync, so the next one has ordinary work to do beside the
    // conflict.
    renameRentOnBothSides({MakeRecord({.text = "Gas"})});

    // The answer is a position among the offered choices, counted from 0, and has to be set before
    // the sync asks.
    Gui::MessageBoxScript::answerChoice(2);   // keep both
    choose("mnuSyncNow");
    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].kind, Gui::BoxKind::Choice);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Conflict: \"Rent (here)\""))) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[1].kind, Gui::BoxKind::Information);
    // The report tells what the sync did beside the conflict, then how the conflict was settled.
    const QStringList report = boxes[1].text.split(QLatin1Char('\n'));
    EXPECT_EQ(report.first(), QStringLiteral("0 added here, 1 added there, 0 updated here, 0 updated there, "
                                             "0 deleted here, 0 deleted there, 1 conflict"))
        << boxes[1].text.toStdString();
    EXPECT_TRUE(report.last().endsWith(QStringLiteral(" 0 conflicts"))) << boxes[1].text.toStdString();
    // The user has already seen the conflict in the box with the choices, so the report does not
    // repeat it.
    EXPECT_FALSE(boxes[1].text.contains(QStringLiteral("Conflict: "))) << boxes[1].text.toStdString();
    // Keeping both turns the one reminder into two, so three reminders here become four.
    EXPECT_EQ(gridTexts(), (QStringList{QStringLiteral("Gas"), QStringLiteral("Oil"), QStringLiteral("Rent (here)"),
                                        QStringLiteral("Rent (phone)")}));
    // One more sync finds nothing to do, which shows that the server holds both versions too.
    choose("mnuSyncNow");
    ASSERT_EQ(takeBoxes().value(0).text, Unchanged);
}

// What a sync changed here is one more change of the run: Ctrl+Z takes it back, saved as any
// change is, and the list shows the reminders as they were.
TEST_F(CalendarSyncTest, WhatASyncChangedHereIsTakenBackByCtrlZ)
{
    open({MakeRecord({.text = "One"}), MakeRecord({.text = "Two"})});
    answerDialog(base());
    choose("mnuSyncWithCalendar");
    takeBoxes();
    // Saved after the first sync, because this is the state that Ctrl+Z has to bring back, byte
    // for byte.
    const std::string before = ReadFile(Common::DataFileName);
    editThere(QStringLiteral("One"), QStringLiteral("One (phone)"));
    choose("mnuSyncNow");
    // The line break at the front requires at least one line before the totals, where the first
    // sync's report had none. value(0) gives an empty box if none was shown, so the assertion
    // fails and the list isn't read past its end.
    ASSERT_TRUE(takeBoxes().value(0).text.endsWith(QStringLiteral("\n0 added here, 0 added there, 1 updated here, "
                                                                  "0 updated there, 0 deleted here, 0 deleted there, "
                                                                  "0 conflicts")));
    ASSERT_EQ(gridTexts(), (QStringList{QStringLiteral("One (phone)"), QStringLiteral("Two")}));
    // The menu names the whole sync as one step, however many reminders it changed.
    EXPECT_EQ(window->UndoText(), QStringLiteral("&Undo Sync"));

    QTest::keyClick(window->StringGrid1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
    EXPECT_EQ(gridTexts(), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_TRUE(takeBoxes().isEmpty());
}

// The real box, as the user sees it: each choice with a letter of its own.
TEST_F(CalendarSyncTest, TheConflictsChoicesCanBeMadeFromTheKeyboard)
{
    open({MakeRecord({.text = "Rent"})});
    renameRentOnBothSides();

    QStringList offered;
    // The box appears only after the sync program has talked to the server, at no time known
    // beforehand. So the timer looks again every 20 ms, where a single shot would come too early.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&offered, &poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the click, so that no later tick can press a button in another box.
        poll.stop();
        for (QAbstractButton* b : box->buttons())
            if (b != box->button(QMessageBox::Cancel))   // Escape is its key
                offered << b->text();
        // Scripting must be on before Cancel is clicked. The report follows the click, and as a
        // real box it would wait for a user who isn't there.
        Gui::MessageBoxScript::enable();   // the report after it is read as a script
        box->button(QMessageBox::Cancel)->click();
    });
    // Turned off so that the conflict brings up a real message box with real buttons.
    Gui::MessageBoxScript::disable();
    poll.start(20);
    choose("mnuSyncNow");
    // Makes sure that scripting is on again for what follows, also when no box ever came up and
    // the timer did not do it.
    Gui::MessageBoxScript::enable();
    offered.sort();
    // Capitals sort before small letters, so "Keep &Quorvel's" comes before "Keep &both". The
    // access keys are Q, b and s, each used once.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Keep &Quorvel's"), QStringLiteral("Keep &both"),
                                    QStringLiteral("Keep the &server's")}));
}

TEST_F(CalendarSyncTest, AServerThatIsDownGetsOneWarningAndTheFileStaysAsItWas)
{
    open({MakeRecord({.text = "One"})});
    const std::string before = ReadFile(Common::DataFileName);
    // A fresh port on which nothing listens, so the connection is refused at once. The server that
    // SetUp started is running but is not the one addressed.
    answerDialog(QStringLiteral("http://127.0.0.1:%1/").arg(freePort()));
    choose("mnuSyncWithCalendar");
    const auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, Gui::BoxKind::Warning);
    EXPECT_EQ(boxes[0].text, QStringLiteral("cannot reach 127.0.0.1: Connection refused"));
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
    EXPECT_EQ(gridTexts(), QStringList{QStringLiteral("One")});
}

// Radicale asking for a user and password (htpasswd), made for this test and never shown.
class CalendarSyncWithPasswordTest : public CalendarSyncTest {
protected:
    // The base class's SetUp looks up and starts whatever is named here, so the whole fixture
    // works with the other server.
    const char* serverName() const override { return "radicale"; }
    QStringList serverArguments() const override
    {
        const std::filesystem::path users = dir_.path() / "htpasswd";
        // SetUp calls this before it starts the server, so the user file exists by then. The
        // stream is a temporary and closes at the end of the statement, which writes the line out
        // in full.
        std::ofstream(users) << "alice:" << password_.toStdString() << "\n";
        return {QStringLiteral("--server-hosts"), QStringLiteral("127.0.0.1:%1").arg(port_),
                QStringLiteral("--storage-filesystem-folder"), QString::fromStdString((dir_.path() / "store").string()),
                QStringLiteral("--auth-type"), QStringLiteral("htpasswd"), QStringLiteral("--auth-htpasswd-filename"),
                QString::fromStdString(users.string()), QStringLiteral("--auth-htpasswd-encryption"),
                QStringLiteral("plain"), QStringLiteral("--rights-type"), QStringLiteral("owner_only")};
    }

    // The account dialog gives these in turn, and keeps what it was shown.
    void answerDialog(QList<Unit1::CalendarAccount> answers)
    {
        // The lambda is mutable because it uses up its own copy of the answers, one for each
        // dialog. When none is left it returns nothing, which counts as Cancel, so a list that is
        // too short ends the sync and doesn't hang it.
        Unit1::SetCalendarAccountDialogForTesting([this, answers](const Unit1::CalendarAccount& shown) mutable
                                                  -> std::optional<Unit1::CalendarAccount> {
            shownDialogs_ << shown;
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        });
    }

    // A new password for each test, as 32 hexadecimal digits. The form without braces or dashes
    // has no colon or line break that could upset the user file.
    const QString password_ = QUuid::createUuid().toString(QUuid::Id128);
    QList<Unit1::CalendarAccount> shownDialogs_;
};

TEST_F(CalendarSyncWithPasswordTest, APasswordTheServerWantsIsAskedForInTheDialogWithTheAccountFilledIn)
{
    open({MakeRecord({.text = "One"}), MakeRecord({.text = "Two"})});
    const std::string before = ReadFile(Common::DataFileName);
    const QString user = QStringLiteral("alice");
    // No password the first time: the server refuses, and the dialog asks for one.
    answerDialog({{base(), user, {}}, {base(), user, password_}});
    choose("mnuSyncWithCalendar");
    ASSERT_EQ(shownDialogs_.size(), 2);
    // The second dialog comes with the address and the user already filled in, so that only the
    // password remains to be typed.
    EXPECT_EQ(shownDialogs_[1].url, base());
    EXPECT_EQ(shownDialogs_[1].user, user);
    EXPECT_TRUE(shownDialogs_[1].password.isEmpty());
    auto boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, Gui::BoxKind::Information);
    EXPECT_EQ(boxes[0].text, QStringLiteral("0 added here, 2 added there, 0 updated here, 0 updated there, "
                                            "0 deleted here, 0 deleted there, 0 conflicts"));

    // A wrong password typed in is refused with one warning, the file as it was; Cancel in the
    // dialog asked again changes nothing either.
    WriteFile(Common::DataFileName, before);
    // The sync program's settings live in this folder. Without them and with the old data file
    // back, the next sync starts as if none had been made before.
    std::filesystem::remove_all(dir_.path() / "config");
    // First a wrong password: one dialog, then a warning and no second question. Then no password
    // and no further answer: the server's refusal opens a second dialog, that one is cancelled,
    // and no box appears. That makes 1 dialog and 1 box, then 2 dialogs and none.
    for (const bool cancel : {false, true}) {
        shownDialogs_.clear();
        answerDialog(cancel ? QList<Unit1::CalendarAccount>{{base(), user, {}}}
                            : QList<Unit1::CalendarAccount>{{base(), user, QStringLiteral("not the password")}});
        choose("mnuSyncWithCalendar");
        boxes = takeBoxes();
        EXPECT_EQ(shownDialogs_.size(), cancel ? 2 : 1) << cancel;
        ASSERT_EQ(boxes.size(), cancel ? 0 : 1) << cancel;
        if (!cancel) {
            EXPECT_EQ(boxes[0].kind, Gui::BoxKind::Warning);
            EXPECT_EQ(boxes[0].text, QStringLiteral("the server refused the user name or password for alice (401)"));
        }
        EXPECT_EQ(ReadFile(Common::DataFileName), before) << cancel;
    }
}

} // namespace
