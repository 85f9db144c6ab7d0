// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel --notify end to end, beside a real notification server (dunst on a private bus and
// X server, started by with-notification-server.sh): what the server shows, its buttons
// pressed as a user presses them, and the data file read back afterwards.

#include "MainWindowTestSupport.h"
#include "ProgramProcess.h"
#include "ScriptedUser.h"

#include "Common/ReminderTable.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <memory>
#include <utility>

using namespace TestSupport;

// Failures show texts, not their bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

struct Notice {
    int id = 0;
    QString appName;
    QString summary;
    QString body;
    QString defaultAction;
};

// What dunstctl says, one command.
QString dunstctl(const QStringList& args)
{
    QProcess ctl;
    ctl.start(QStringLiteral("dunstctl"), args);
    ctl.waitForFinished(10000);
    return QString::fromUtf8(ctl.readAllStandardOutput()).trimmed();
}

int displayed()
{
    return dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}).toInt();
}

// The notices the server has taken away (answered, dismissed), newest first.
QList<Notice> history()
{
    const QJsonArray all =
        QJsonDocument::fromJson(dunstctl({QStringLiteral("history")}).toUtf8()).object()[u"data"].toArray()[0].toArray();
    QList<Notice> notices;
    for (const QJsonValue& v : all) {
        const QJsonObject n = v.toObject();
        // A value, not a reference into the object toObject() makes for the moment.
        const auto field = [&n](const char* name) -> QJsonValue {
            return n[QLatin1String(name)].toObject()[u"data"];
        };
        notices.append({field("id").toInt(), field("appname").toString(), field("summary").toString(),
                        field("body").toString(), field("default_action_name").toString()});
    }
    std::sort(notices.begin(), notices.end(), [](const Notice& a, const Notice& b) { return a.id > b.id; });
    return notices;
}

bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The program's notice is on the screen.
bool shown()
{
    return waitUntil([] { return displayed() == 1; });
}

// None is: the server has taken away what the program closed.
bool gone()
{
    return waitUntil([] { return displayed() == 0; });
}

int newestId()
{
    const QList<Notice> h = history();
    return h.isEmpty() ? 0 : h.front().id;
}

class NotifyTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A notice the last test's program closed as it ended may still be going.
        dunstctl({QStringLiteral("close-all")});
        EXPECT_TRUE(gone());
        historyBefore_ = newestId();
    }

    std::unique_ptr<QProcess> start(const QStringList& args, const QString& script = {},
                                    const QString& today = QStringLiteral("01/15/2025"), const QString& bus = {})
    {
        std::map<QString, QString> environment{
            {QStringLiteral("QUORVEL_TEST_TODAY"), today},
            {QStringLiteral("XDG_STATE_HOME"), QString::fromStdString((dir_.path() / "state").string())}};
        if (!bus.isEmpty())
            environment.emplace(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        return ProgramTest::start(script, args, environment);
    }

    std::unique_ptr<QProcess> notify(const QString& script = {}, const QString& today = QStringLiteral("01/15/2025"),
                                     const QString& bus = {})
    {
        return start({QStringLiteral("--notify")}, script, today, bus);
    }

    // Waits for the program's end; what its test hook wrote, one line each.
    static QStringList finish(QProcess& program)
    {
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        return QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }


    // The notices this test has made the server take away, newest first.
    QList<Notice> noticesOfThisTest() const
    {
        QList<Notice> h = history();
        h.erase(std::remove_if(h.begin(), h.end(), [this](const Notice& n) { return n.id <= historyBefore_; }), h.end());
        return h;
    }

    // Dismisses the notice, as a click on its close button does, and waits for the program.
    Notice dismiss(QProcess& program)
    {
        dunstctl({QStringLiteral("close")});
        EXPECT_TRUE(finish(program).isEmpty());
        const QList<Notice> mine = noticesOfThisTest();
        return mine.isEmpty() ? Notice{} : mine.front();
    }

    int historyBefore_ = 0;
};

TEST_F(NotifyTest, NothingDueIsQuietAndMakesNoFile)
{
    // Without a data file, none is made.
    auto program = notify();
    EXPECT_TRUE(finish(*program).isEmpty());
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / Common::DataFileName));

    const std::string bytes = RecordBytes({MakeRecord({.text = "Not yet", .start = "02/01/2025"}),
                                           MakeRecord({.text = "Gone", .deleted = 1})});
    WriteFile(Common::DataFileName, bytes);
    program = notify();
    EXPECT_TRUE(finish(*program).isEmpty());
    EXPECT_EQ(displayed(), 0);
    EXPECT_TRUE(noticesOfThisTest().isEmpty());
    EXPECT_EQ(ReadFile(Common::DataFileName), bytes);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "state"));
}

// Due, not due, expired, an Event Notice behind its date (one the check run would catch up to
// today, one it would move past today), a Task long overdue.
TEST_F(NotifyTest, TheNoticeNamesWhatTheCheckRunWouldBring)
{
    const std::string bytes = RecordBytes({
        MakeRecord({.text = "Not yet", .start = "02/01/2025"}),
        MakeRecord({.text = "Call mother", .start = "01/16/2025", .noticeDays = 2}),
        MakeRecord({.text = "Old bill", .start = "01/01/2025", .end = "01/10/2025"}),
        MakeRecord({.text = "Pension paid", .start = "01/12/2025", .frequency = Common::frDaily,
                    .type = Common::rtEventNotice}),
        MakeRecord({.text = "Bin day", .start = "01/14/2025", .frequency = Common::frWeekly,
                    .type = Common::rtEventNotice}),
        MakeRecord({.text = "Tax & <forms>", .start = "12/01/2024", .frequency = Common::frMonthly,
                    .type = Common::rtTaskReminder}),
    });
    WriteFile(Common::DataFileName, bytes);

    auto program = notify();
    ASSERT_TRUE(shown());
    const Notice n = dismiss(*program);
    EXPECT_EQ(n.appName, QStringLiteral("Quorvel"));
    EXPECT_EQ(n.summary, QStringLiteral("4 reminders due"));
    EXPECT_EQ(n.body, QStringLiteral("Tax & <forms>, 12/01/2024\n"
                                     "Old bill, 01/01/2025, past its end date\n"
                                     "Pension paid, 01/15/2025\n"
                                     "Call mother, 01/16/2025"));
    EXPECT_EQ(n.defaultAction, QStringLiteral("default"));
    // Dismissed: nothing moved, not even the Event Notices the check run would catch up.
    EXPECT_EQ(ReadFile(Common::DataFileName), bytes);
}

TEST_F(NotifyTest, CheckNowMakesTheCheckAndItsAcknowledgeReachesTheFile)
{
    const auto weekly = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
    WriteDataFile({weekly});

    auto program = notify(QStringLiteral("btnAck"));
    ASSERT_TRUE(shown());
    dunstctl({QStringLiteral("action"), QStringLiteral("0")});   // a click on the notice
    EXPECT_EQ(finish(*program), QStringList({"Form3: 01/15/2025 | Water the plants |   0"}));
    auto moved = weekly;
    moved.StartDate = "01/22/2025";
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({moved}));
    EXPECT_TRUE(gone());
}

TEST_F(NotifyTest, LaterChangesNothing)
{
    const std::string bytes = RecordBytes({MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly})});
    WriteFile(Common::DataFileName, bytes);

    auto program = notify(QStringLiteral("btnAck"));
    ASSERT_TRUE(shown());
    dunstctl({QStringLiteral("context")});   // the notice's menu, where the user picks "Later"
    EXPECT_TRUE(finish(*program).isEmpty());
    EXPECT_EQ(ReadFile(Common::DataFileName), bytes);
    EXPECT_TRUE(gone());
}

// Logging out (SIGTERM, SIGHUP) while the notice waits for its answer: the program ends and
// takes its notice with it, leaving no buttons that answer nobody; nothing is checked.
TEST_F(NotifyTest, LoggingOutTakesTheNoticeAwayAndChangesNothing)
{
    const std::string bytes = RecordBytes({MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly})});
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove_all(dir_.path() / "state");
        WriteFile(Common::DataFileName, bytes);
        auto program = notify(QStringLiteral("btnAck"));
        ASSERT_TRUE(shown());
        ::kill(pid_t(program->processId()), signal);
        EXPECT_TRUE(finish(*program).isEmpty());
        EXPECT_TRUE(gone());
        EXPECT_EQ(ReadFile(Common::DataFileName), bytes);
    }
}

// Without a bus, or with nothing serving notices on it, the check comes at once.
TEST_F(NotifyTest, WithoutANotificationServerTheCheckRunComesInstead)
{
    const auto weekly = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
    const QString buses[] = {qEnvironmentVariable("NOTIFY_TEST_EMPTY_BUS"),
                             QStringLiteral("unix:path=") + QString::fromStdString((dir_.path() / "no-bus").string())};
    for (const QString& bus : buses) {
        SCOPED_TRACE(bus.toStdString());
        std::filesystem::remove_all(dir_.path() / "state");
        WriteDataFile({weekly});
        auto program = notify(QStringLiteral("btnAck"), QStringLiteral("01/15/2025"), bus);
        EXPECT_EQ(finish(*program), QStringList({"Form3: 01/15/2025 | Water the plants |   0"}));
        EXPECT_EQ(ReadDataFile().at(0).StartDate.str(), "01/22/2025");
    }
    EXPECT_TRUE(noticesOfThisTest().isEmpty());
    EXPECT_EQ(displayed(), 0);
}

// A notification server of the test's own on the bus nothing else serves: it takes the
// notice, and can go away with it, as a server that crashes or is restarted does.
class VanishingServer : public QDBusVirtualObject {
public:
    explicit VanishingServer(const QString& address,
                             QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")})
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("vanishing-server")))
        , capabilities_(std::move(capabilities))
    {
        bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
        registered_ = bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~VanishingServer() override
    {
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("vanishing-server"));
    }
    bool registered() const { return registered_; }
    int notices() const { return notices_; }
    const QString& body() const { return body_; }
    void vanish() { bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications")); }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("GetCapabilities"))
            return connection.send(message.createReply(capabilities_));
        if (message.member() == QLatin1String("Notify")) {
            ++notices_;
            body_ = message.arguments().value(4).toString();
            return connection.send(message.createReply(uint(7)));
        }
        return connection.send(message.createReply());
    }

private:
    QDBusConnection bus_;
    QStringList capabilities_;
    bool registered_ = false;
    int notices_ = 0;
    QString body_;
};

// Waits, answering the program's calls meanwhile, until the server has taken a notice.
bool noticeTaken(const VanishingServer& server)
{
    QElapsedTimer clock;
    clock.start();
    while (server.notices() == 0 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return server.notices() == 1;
}

// A notice whose server went away was never answered: the check comes instead of a wait until
// midnight.
TEST_F(NotifyTest, ANoticeLostWithItsServerBringsTheCheck)
{
    VanishingServer server(qEnvironmentVariable("NOTIFY_TEST_EMPTY_BUS"));
    ASSERT_TRUE(server.registered());
    WriteDataFile({MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly})});
    auto program = notify(QStringLiteral("btnAck"), QStringLiteral("01/15/2025"),
                          qEnvironmentVariable("NOTIFY_TEST_EMPTY_BUS"));
    ASSERT_TRUE(noticeTaken(server));
    server.vanish();
    EXPECT_EQ(finish(*program), QStringList({"Form3: 01/15/2025 | Water the plants |   0"}));
    EXPECT_EQ(ReadDataFile().at(0).StartDate.str(), "01/22/2025");
}

// A server that shows no buttons cannot bring the answer back: the notice says how to check,
// and the program ends at once instead of waiting for a click that never comes.
TEST_F(NotifyTest, WithoutButtonsTheNoticeSaysHowToCheckAndTheProgramEnds)
{
    VanishingServer server(qEnvironmentVariable("NOTIFY_TEST_EMPTY_BUS"), {QStringLiteral("body")});
    ASSERT_TRUE(server.registered());
    const std::string bytes = RecordBytes({MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly})});
    WriteFile(Common::DataFileName, bytes);
    auto program = notify(QStringLiteral("btnAck"), QStringLiteral("01/15/2025"),
                          qEnvironmentVariable("NOTIFY_TEST_EMPTY_BUS"));
    ASSERT_TRUE(noticeTaken(server));
    EXPECT_TRUE(finish(*program).isEmpty()) << "no check run";
    EXPECT_EQ(server.body(), QStringLiteral("Water the plants, 01/15/2025\nRun Quorvel to check them"));
    EXPECT_EQ(ReadFile(Common::DataFileName), bytes);
}

TEST_F(NotifyTest, TheSameRemindersOnceADay)
{
    WriteDataFile({MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly})});
    auto program = notify();
    ASSERT_TRUE(shown());
    dismiss(*program);

    // Again the same day: quiet.
    program = notify();
    EXPECT_TRUE(finish(*program).isEmpty());
    EXPECT_EQ(displayed(), 0);

    // A reminder that has come due since: notified again, with both.
    WriteDataFile({MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly}),
                   MakeRecord({.text = "Call mother"})});
    program = notify();
    ASSERT_TRUE(shown());
    EXPECT_EQ(dismiss(*program).summary, QStringLiteral("2 reminders due"));

    // The next day: notified again.
    program = notify({}, QStringLiteral("01/16/2025"));
    ASSERT_TRUE(shown());
    EXPECT_EQ(dismiss(*program).body, QStringLiteral("Water the plants, 01/15/2025\nCall mother, 01/15/2025"));
    EXPECT_EQ(noticesOfThisTest().size(), 3);
}

// "Check now" while the main window holds the data file: that window comes to the front and
// makes its check; the notifier makes none of its own.
TEST_F(NotifyTest, CheckNowWhileQuorvelIsOpenMakesTheOpenOneCheck)
{
    const auto weekly = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
    WriteDataFile({weekly});
    auto holder = start({}, QStringLiteral("btnAck"));
    ASSERT_TRUE(waitUntil([this] { return std::filesystem::exists(dir_.path() / ".Quorvdat.Dat.lock"); }));

    auto program = notify(QStringLiteral("btnIgn"));
    ASSERT_TRUE(shown());
    dunstctl({QStringLiteral("action"), QStringLiteral("0")});
    EXPECT_TRUE(finish(*program).isEmpty());

    QString said;
    EXPECT_TRUE(waitUntil([&] {
        holder->waitForReadyRead(50);
        said += QString::fromUtf8(holder->readAllStandardOutput());
        return said.contains(QLatin1String("Form3: 01/15/2025 | Water the plants"));
    })) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QLatin1String("Brought to front: frmGrid\n"))) << said.toStdString();
    EXPECT_TRUE(waitUntil([] { return ReadDataFile().at(0).StartDate.str() == "01/22/2025"; }));
    holder->kill();
    holder->waitForFinished();
}

// The check run's own messages, and nothing notified from such a file.
TEST_F(NotifyTest, WrongVersionOrDamagedFileGetsItsMessage)
{
    const struct {
        const char* proves;
        std::string bytes;
        QString said;
    } cases[] = {
        {"another version", RecordBytes({MakeRecord({.text = "Water the plants", .version = 1})}),
         QStringLiteral("Message: ") + QLatin1String(Common::WrongVersionMessage.data())},
        {"cut short", RecordBytes({MakeRecord({.text = "Water the plants"})}) + "partial",
         QStringLiteral("Error: Read beyond end of file")},
        {"a date that does not read", RecordBytes({MakeRecord({.text = "Water the plants", .start = "13/45/2025"})}),
         QStringLiteral("Error: '13/45/2025' is not a valid date")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proves);
        WriteFile(Common::DataFileName, c.bytes);
        auto program = notify();
        EXPECT_EQ(finish(*program), QStringList({c.said}));
        EXPECT_EQ(ReadFile(Common::DataFileName), c.bytes);
    }
    EXPECT_TRUE(noticesOfThisTest().isEmpty());
    EXPECT_EQ(displayed(), 0);
}

// The open main window on a new day: the notice as --notify sends it, and its "Check now"
// makes the window's own check.
class WindowNoticeTest : public MainWindowTestBase {
protected:
    void SetUp() override
    {
        MainWindowTestBase::SetUp();
        dunstctl({QStringLiteral("close-all")});
        EXPECT_TRUE(gone());
        qputenv("XDG_STATE_HOME", QFile::encodeName(QString::fromStdString((dir_.path() / "state").string())));
    }
    void TearDown() override
    {
        MainWindowTestBase::TearDown();
        qunsetenv("XDG_STATE_HOME");
    }
};

TEST_F(WindowNoticeTest, ANewDayWhileTheWindowIsOpenNotifiesAndCheckNowChecksThere)
{
    WriteDataFile({MakeRecord({.text = "Water the plants", .start = "01/16/2025", .frequency = Common::frWeekly})});
    Unit1::TfrmGrid& w = CreateAndShow();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.RowCount() == 1; }));

    Common::SetTodayForTesting(Common::MakeDate(2025, 1, 16));
    w.DayTimerTimer();
    ASSERT_TRUE(shown());

    ScriptedUser user({press("btnIgn")});
    dunstctl({QStringLiteral("action"), QStringLiteral("0")});
    EXPECT_TRUE(QTest::qWaitFor([&user] { return user.shownForms.size() == 1; }, 20000));
    EXPECT_EQ(user.shownForms, QStringList({"Form3"}));
    EXPECT_TRUE(gone());

    // Another new day with the same reminder still due notifies again; the same day does not.
    w.DayTimerTimer();
    EXPECT_EQ(displayed(), 0);
    Common::SetTodayForTesting(Common::MakeDate(2025, 1, 17));
    w.DayTimerTimer();
    EXPECT_TRUE(shown());
    dunstctl({QStringLiteral("close")});
}

// Its buttons would answer nobody once the window is gone.
TEST_F(WindowNoticeTest, TheWindowsNoticeGoesWithTheWindow)
{
    WriteDataFile({MakeRecord({.text = "Water the plants", .start = "01/16/2025", .frequency = Common::frWeekly})});
    Unit1::TfrmGrid& w = CreateAndShow();
    Common::SetTodayForTesting(Common::MakeDate(2025, 1, 16));
    w.DayTimerTimer();
    ASSERT_TRUE(shown());
    window_.reset();
    EXPECT_TRUE(gone());
}

} // namespace
