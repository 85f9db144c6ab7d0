// SPDX-License-Identifier: GPL-3.0-or-later
// Undo in the main window: each change of this run taken back in turn, saved as any change
// is, and forgotten once the file changes outside.

#include "MainWindowTestSupport.h"
#include "ScriptedUser.h"

#include "Unit1/CalendarMenu.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>

using namespace TestSupport;

namespace {

class UndoTest : public MainWindowTestBase {
protected:
    void open(const std::vector<Common::TReminderRec>& records)
    {
        WriteDataFile(records);
        window = &CreateAndShow();
        Gui::MessageBoxScript::clear();
    }
    // The Undo item as the context menu shows it.
    std::pair<QString, bool> undoItem()
    {
        auto* menu = window->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        emit menu->aboutToShow();
        return {window->mnuUndo->text(), window->mnuUndo->isEnabled()};
    }
    void undo() { QTest::keyClick(window->StringGrid1, Qt::Key_Z, Qt::ControlModifier); }

    Unit1::TfrmGrid* window = nullptr;
};

TEST_F(UndoTest, EachChangeIsTakenBackInTurn)
{
    open({MakeRecord({.text = "Weekly", .frequency = Common::frWeekly}), MakeRecord({.text = "Once"}),
          MakeRecord({.text = "Bills", .start = "01/20/2025", .frequency = Common::frMonthly})});
    WriteFile("phone.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
                           "BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:19800315\r\nSUMMARY:Anna\r\n"
                           "RRULE:FREQ=YEARLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const struct {
        const char* what;
        std::function<void(Unit1::TfrmGrid&)> change;
    } changes[] = {
        {"Acknowledge", [](Unit1::TfrmGrid& w) { w.SelectRow(1); w.btnAck->click(); }},
        {"Edit",
         [](Unit1::TfrmGrid& w) {
             w.SelectRow(2);
             ScriptedUser user({[](QDialog& form) {
                 Unit4::FormEdit->txtReminderText->setText(QStringLiteral("Renamed"));
                 press("btnSaveRec")(form);
             }});
             QTest::keyClick(w.StringGrid1, Qt::Key_F2);
         }},
        {"Delete",
         [](Unit1::TfrmGrid& w) {
             w.SelectRow(3);
             ScriptedUser user({press("btnDelRec")});
             w.btnDeleteRem->click();
         }},
        {"Add",
         [](Unit1::TfrmGrid& w) {
             ScriptedUser user({press("btnAddRec")});
             w.btnAddRem->click();
         }},
        {"Sort", [](Unit1::TfrmGrid& w) { w.btnSortByText->click(); }},
        {"Import", [](Unit1::TfrmGrid& w) { Unit1::ImportCalendar(w, QStringLiteral("phone.ics")); }},
        {"Acknowledge",   // in the check run, of the first reminder due
         [](Unit1::TfrmGrid& w) {
             ScriptedUser user({press("btnAck"), press("btnStop")});
             w.btnCheckRems->click();
         }},
    };
    std::vector<std::string> before;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        before.push_back(ReadFile(Common::DataFileName));
        c.change(*window);
        ASSERT_NE(ReadFile(Common::DataFileName), before.back()) << "the change reached the file";
        EXPECT_EQ(undoItem(), std::pair(QStringLiteral("&Undo ") + QLatin1String(c.what), true));
        Gui::MessageBoxScript::clear();
    }
    for (std::size_t i = std::size(changes); i-- > 0;) {
        SCOPED_TRACE(std::string("undo ") + changes[i].what);
        undo();
        EXPECT_EQ(ReadFile(Common::DataFileName), before[i]) << "the file is as it was before the change";
        EXPECT_EQ(window->RowCount(), int(before[i].size() / Common::RecordSize)) << "and the list shows it";
    }
    EXPECT_EQ(undoItem(), std::pair(QStringLiteral("&Undo"), false));
    undo();   // nothing left: nothing changes
    EXPECT_EQ(ReadFile(Common::DataFileName), before.front());
    EXPECT_TRUE(Gui::MessageBoxScript::shown().isEmpty());
}

// The menu opened while there was nothing to undo shows Undo greyed; once it is closed and a
// change is made, Ctrl+Z takes that change back without the menu being opened again.
TEST_F(UndoTest, CtrlZWorksAfterTheMenuShowedNothingToUndo)
{
    open({MakeRecord({.text = "Weekly", .frequency = Common::frWeekly})});
    auto* menu = window->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    menu->popup(window->StringGrid1->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    EXPECT_FALSE(window->mnuUndo->isEnabled());
    menu->close();
    const std::string before = ReadFile(Common::DataFileName);
    window->SelectRow(1);
    window->btnAck->click();
    ASSERT_NE(ReadFile(Common::DataFileName), before);
    undo();
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
}

TEST_F(UndoTest, AFileChangedOutsideIsNeverUndoneOver)
{
    open({MakeRecord({.text = "Weekly", .frequency = Common::frWeekly}), MakeRecord({.text = "Other"})});
    window->btnAck->click();
    ASSERT_TRUE(undoItem().second);

    // A restore from a backup meanwhile: the undo finds the file changed, saves nothing, and
    // the history, which no longer fits the file, is gone.
    WriteDataFile({MakeRecord({.text = "Restored"})});
    const std::string restored = ReadFile(Common::DataFileName);
    undo();
    EXPECT_EQ(ReadFile(Common::DataFileName), restored);
    ASSERT_EQ(Gui::MessageBoxScript::shown().size(), 1);
    EXPECT_TRUE(Gui::MessageBoxScript::shown()[0].text.startsWith(QLatin1String("The data file was changed outside")));
    EXPECT_EQ(window->StringGrid1->item(0, 0)->text(), QStringLiteral("Restored"));
    EXPECT_EQ(undoItem(), std::pair(QStringLiteral("&Undo"), false));
}

TEST_F(UndoTest, ComingBackToAFileChangedOutsideForgetsTheHistory)
{
    open({MakeRecord({.text = "Weekly", .frequency = Common::frWeekly})});
    window->btnSortByText->click();
    window->btnAck->click();
    ASSERT_TRUE(undoItem().second);
    WriteDataFile({MakeRecord({.text = "Restored"})});
    window->FormActivate();   // back from the About box
    EXPECT_EQ(undoItem(), std::pair(QStringLiteral("&Undo"), false));
}

} // namespace
