// SPDX-License-Identifier: GPL-3.0-or-later
// The forms under a real window manager (tests/with-openbox.sh runs this program under openbox
// on a private X server): where they open, how tall they are, which buttons their frame offers.

#include "ui/EditorTestSupport.h"
#include "ui/MainWindowTestSupport.h"

#include "Unit3/CurrentReminderDialog.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace Common;
using TestSupport::FillTable;
using TestSupport::MakeRecord;

namespace {

// Runs an X client program for its output.
QString xOutput(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(5000) ? QString::fromLocal8Bit(p.readAllStandardOutput()) : QString();
}

// The window's outer frame as the X server has it, which is what the user sees: the client
// area grown by the frame extents the window manager announces.
QRect frameOnScreen(QWidget* w)
{
    const QString id = QString::number(w->winId());
    QRect client;
    for (const QString& line : xOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).split(QLatin1Char('\n'))) {
        const int value = line.section(QLatin1Char(':'), 1).trimmed().toInt();
        if (line.contains(QLatin1String("Absolute upper-left X")))
            client.moveLeft(value);
        else if (line.contains(QLatin1String("Absolute upper-left Y")))
            client.moveTop(value);
        else if (line.trimmed().startsWith(QLatin1String("Width:")))
            client.setWidth(value);
        else if (line.trimmed().startsWith(QLatin1String("Height:")))
            client.setHeight(value);
    }
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QStringList extents = xOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")})
                                    .section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (extents.size() != 4)
        return client;
    return client.marginsAdded({extents[0].trimmed().toInt(), extents[2].trimmed().toInt(),
                                extents[1].trimmed().toInt(), extents[3].trimmed().toInt()});
}

// The frame once it has what it should: a loaded machine may be slow to frame and place it.
QRect frameOnceIt(QWidget* w, const std::function<bool(const QRect&)>& wanted)
{
    QRect frame;
    // The caller checks the frame it gets; a wait that runs out leaves the last one seen.
    (void)QTest::qWaitFor([&] { return wanted(frame = frameOnScreen(w)); }, 3000);
    return frame;
}

// Waits until the window manager has framed the shown window and stopped moving it.
void settle(QWidget* w)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QRect last = frameOnScreen(w);
    for (int stable = 0, waited = 0; stable < 3 && waited < 40; ++waited) {
        QTest::qWait(50);
        const QRect now = frameOnScreen(w);
        stable = now == last ? stable + 1 : 0;
        last = now;
    }
}

class WindowManagerTest : public TestSupport::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager: run through tests/with-openbox.sh";
        FillTable({MakeRecord({.frequency = frMonthly})});
        CurRec = 1;
    }
    void TearDown() override
    {
        for (QDialog* f : std::initializer_list<QDialog*>{Unit5::FormAdd, Unit4::FormEdit, Unit2::Form2, Unit3::Form3})
            if (f)
                f->hide();
        UiTest::TearDown();
    }

    // The forms anew, so that the next showing of each is its first.
    static void freshForms()
    {
        delete Unit5::FormAdd;
        delete Unit4::FormEdit;
        delete Unit2::Form2;
        FormAddCreated = FormEditCreated = Form2Created = false;
        Unit5::CreateFormAdd();
        Unit4::CreateFormEdit();
        Unit2::CreateForm2();
    }
    static void load(Gui::ReminderForm* form) { TestSupport::LoadForSlot1(form); }
};

TEST_F(WindowManagerTest, FormsOpenAtTheSamePlaceEveryTime)
{
    freshForms();
    for (const auto& f : TestSupport::DesignedPlaces()) {
        QList<QPoint> places;
        for (int use = 0; use < 9; ++use) {
            load(f.form);
            TestSupport::whileShown(*f.form, [&] {
                settle(f.form);
                places << frameOnceIt(f.form, [&](const QRect& r) { return r.topLeft() == f.frameTopLeft; }).topLeft();
                // Every way out: the cancel button, Escape, the frame's close box.
                if (use % 3 == 0)
                    f.form->btnCancel->click();
                else if (use % 3 == 1)
                    QTest::keyClick(f.form, Qt::Key_Escape);
                else
                    f.form->close();
            });
        }
        EXPECT_EQ(places, QList<QPoint>(places.size(), f.frameTopLeft)) << f.form->objectName().toStdString();
    }
}

TEST_F(WindowManagerTest, EveryShowingHasItsLayoutsHeight)
{
    freshForms();
    for (Gui::ReminderForm* form : {static_cast<Gui::ReminderForm*>(Unit5::FormAdd),
                                    static_cast<Gui::ReminderForm*>(Unit4::FormEdit)}) {
        SCOPED_TRACE(form->objectName().toStdString());
        load(form);
        TestSupport::whileShown(*form, [&] {
            settle(form);
            EXPECT_EQ(frameOnceIt(form, [](const QRect& r) { return r.height() == 449; }).height(), 449)
                << "first showing";
            for (auto [frequency, top, height] : {std::tuple{frNTimesPerWeek, 45, 489}, std::tuple{frNTimesPerMonth, 40, 500},
                                                  std::tuple{frWeekly, 85, 449}}) {
                TestSupport::choose(form->cmbFrequency, frequency);
                settle(form);
                const QRect frame = frameOnceIt(form, [&](const QRect& r) { return r.top() == top && r.height() == height; });
                EXPECT_EQ(frame.top(), top) << "frequency " << frequency;
                EXPECT_EQ(frame.height(), height) << "frequency " << frequency;
            }
        });
        load(form);
        TestSupport::whileShown(*form, [&] {
            settle(form);
            EXPECT_EQ(frameOnceIt(form, [](const QRect& r) { return r.height() == 449; }).height(), 449)
                << "second showing";
        });
    }
    load(Unit2::Form2);
    TestSupport::whileShown(*Unit2::Form2, [&] {
        settle(Unit2::Form2);
        EXPECT_EQ(frameOnceIt(Unit2::Form2, [](const QRect& r) { return r.size() == QSize(710, 382); }).size(),
                  QSize(710, 382));
    });
}

// The actions the window manager offers on the window's frame.
QString allowedActions(QWidget* w)
{
    return xOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()),
                                            QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
}

// The functions and decorations the window asks its window manager for: "flags, functions,
// decorations, ..." of _MOTIF_WM_HINTS.
QList<uint> motifHints(QWidget* w)
{
    QList<uint> values;
    const QString hints = xOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()),
                                                            QStringLiteral("_MOTIF_WM_HINTS")});
    for (const QString& v : hints.section(QLatin1Char('='), 1).split(QLatin1Char(',')))
        values << v.trimmed().toUInt(nullptr, 16);
    return values;
}

TEST_F(WindowManagerTest, ModalFormsOfferNeitherMinimiseNorMaximise)
{
    constexpr uint FunctionsGiven = 0x1, FuncMinimize = 0x8, FuncMaximize = 0x10;
    constexpr uint DecorMinimize = 0x20, DecorMaximize = 0x40;
    freshForms();
    Unit3::CreateForm3();
    for (QDialog* form : std::initializer_list<QDialog*>{Unit3::Form3, Unit5::FormAdd, Unit4::FormEdit, Unit2::Form2}) {
        SCOPED_TRACE(form->objectName().toStdString());
        if (auto* editor = qobject_cast<Gui::ReminderForm*>(form))
            load(editor);
        TestSupport::whileShown(*form, [&] {
            settle(form);
            const QRect placed = frameOnScreen(form);
            const QList<uint> hints = motifHints(form);
            ASSERT_GE(hints.size(), 3) << "no _MOTIF_WM_HINTS";
            EXPECT_TRUE(hints[0] & FunctionsGiven);
            EXPECT_EQ(hints[1] & (FuncMinimize | FuncMaximize), 0u) << "asks for no minimise or maximise";
            EXPECT_EQ(hints[2] & (DecorMinimize | DecorMaximize), 0u) << "and for no such buttons";
            if (form == Unit3::Form3 || form == Unit4::FormEdit) {
                const QString actions = allowedActions(form);
                EXPECT_FALSE(actions.contains(QLatin1String("MAXIMIZE"))) << actions.toStdString();
            }

            // openbox offers minimise on every window whatever it is asked: the form comes back.
            const QString id = QString::number(form->winId());
            xOutput(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), id});
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return !xOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")})
                            .contains(QLatin1String("HIDDEN"))
                    && xOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).contains(QLatin1String("IsViewable"));
            }, 3000)) << "the minimised form came back";
            xOutput(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), id, QStringLiteral("-b"),
                                               QStringLiteral("add,maximized_vert,maximized_horz")});
            QRect now;
            EXPECT_TRUE(QTest::qWaitFor([&] { return (now = frameOnScreen(form)) == placed; }, 3000))
                << "a maximise is undone: " << now.x() << "," << now.y() << " " << now.width() << "x" << now.height();
            EXPECT_FALSE(form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
        });
    }
}

class MaximisedMainWindowTest : public TestSupport::MainWindowTestBase {
protected:
    void SetUp() override
    {
        MainWindowTestBase::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager: run through tests/with-openbox.sh";
    }
};

TEST_F(MaximisedMainWindowTest, MaximisedMainWindowGivesTheListTheScreen)
{
    std::vector<Common::TReminderRec> records;
    for (int i = 1; i <= 60; ++i)
        records.push_back(MakeRecord({.text = "Reminder " + std::to_string(i), .notes = std::string(200, 'n')}));
    TestSupport::WriteDataFile(records);
    Unit1::TfrmGrid& w = Create();
    w.showMaximized();   // as the program opens it
    settle(&w);
    const auto* face = w.findChild<QWidget*>(QStringLiteral("Face"));
    const QSize room = w.screen()->availableGeometry().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return face->width() > room.width() - 40; }, 3000))
        << "the face fills the maximised window: " << face->width() << " of " << room.width();
    const QSize extra = face->size() - QSize(778, 569);

    EXPECT_EQ(w.StringGrid1->geometry(), QRect(33, 48, 728 + extra.width(), 345 + extra.height()));
    EXPECT_EQ(w.StringGrid1->columnWidth(2), 460 + extra.width());
    // The buttons as designed, centred under the list: Exit's centre keeps its offset from the list's.
    const int designedOffset = (291 + 193 / 2) - (33 + 728 / 2);
    // (within the pixel that halving an odd width loses)
    EXPECT_NEAR(w.btnExit->geometry().center().x() - w.StringGrid1->geometry().center().x(), designedOffset, 1);
    EXPECT_EQ(w.btnExit->y(), 506 + extra.height());
    EXPECT_EQ(w.btnSortbyDate->y() - w.StringGrid1->geometry().bottom(), 403 - (48 + 345 - 1));
    for (QWidget* control : face->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(face->rect().contains(control->geometry())) << control->objectName().toStdString();
    EXPECT_GE(w.StringGrid1->viewport()->height() / w.StringGrid1->rowHeight(0), 40);

    // For a person to look at: the grab of what the window shows.
    if (const QString dir = qEnvironmentVariable("QUORVEL_GRAB_DIR"); !dir.isEmpty())
        w.grab().save(QDir(dir).filePath(QStringLiteral("main-window-maximised-openbox.png")));
}

} // namespace
