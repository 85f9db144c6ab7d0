// SPDX-License-Identifier: GPL-3.0-or-later
// A rebuild of the list repaints it, also when it keeps its number of rows: the cells are
// filled in one change for the whole list. A change that keeps every row's slot rebuilds the
// changed row alone; one that moves rows rebuilds them all.

#include "MainWindowTestSupport.h"
#include "ScriptedUser.h"

#include "Unit4/EditForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace {

using namespace TestSupport;

// Counts the paint events of the object it is installed on as an event filter. It only watches:
// the events still reach their target.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        // False passes the event on. True would swallow it, and the watched viewport would not
        // draw at all.
        return false;
    }
};

class ListRepaintTest : public MainWindowTestBase {};

TEST_F(ListRepaintTest, ARebuildWithTheSameRowsRepaintsTheirCells)
{
    WriteDataFile({MakeRecord({.text = "Before"}), MakeRecord({.text = "Second"})});
    Unit1::TfrmGrid& w = CreateAndShow();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.RowCount() == 2; }));
    // Uses up the paint events still pending from opening the window, so that the counter below
    // does not take one of them for the repaint under test.
    QCoreApplication::processEvents();

    PaintCounter counter;
    // A table widget draws its cells on its viewport, so their paint events arrive there and not
    // at the table itself.
    w.StringGrid1->viewport()->installEventFilter(&counter);
    // The text changes straight in slot 1 and the list stays at two rows, so no added or removed
    // row can be what causes the repaint.
    Common::Reminders[1].ReminderText = "After";
    w.ShowReminderList();
    // Qt delivers the paint later through the event loop, so the test waits for it, up to two
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&counter] { return counter.paints > 0; }, 2000))
        << "the changed list was not repainted";
    EXPECT_EQ(w.StringGrid1->item(0, 0)->text(), QStringLiteral("After"));
}

TEST_F(ListRepaintTest, AChangeThatKeepsTheRowsRebuildsOnlyTheChangedOne)
{
    // Today is the start date of the weekly reminders, so acknowledging one moves it by seven
    // days, from 01/15/2025 to 01/22/2025.
    Common::SetTodayForTesting(Common::MakeDate(2025, 1, 15));
    const auto weekly = [](const char* text) {
        return MakeRecord({.text = text, .start = "01/15/2025", .frequency = Common::frWeekly});
    };
    struct Case {
        const char* name;
        std::function<void(Unit1::TfrmGrid&)> change;   // on row 2
        QString text, date;                              // row 2 afterwards
    };
    const Case cases[] = {
        {"Acknowledge", [](Unit1::TfrmGrid& w) { w.btnAck->click(); }, "Second", "01/22/2025"},
        {"Edit",
         [](Unit1::TfrmGrid& w) {
             ScriptedUser user({[](QDialog& form) {
                 Unit4::FormEdit->txtReminderText->setText(QStringLiteral("Renamed"));
                 press("btnSaveRec")(form);
             }});
             w.btnEdit->click();
         },
         "Renamed", "01/15/2025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDataFile({weekly("First"), weekly("Second"), weekly("Third")});
        Unit1::TfrmGrid& w = CreateAndShow();
        ASSERT_TRUE(QTest::qWaitFor([&w] { return w.RowCount() == 3; }));
        w.SelectRow(2);
        // The item pointers serve as identity: if a neighbouring row still holds the same item
        // after the change, that row was not filled anew. One cell above and one below the changed
        // row are watched, in different columns.
        QTableWidgetItem* const first = w.StringGrid1->item(0, 0);
        QTableWidgetItem* const third = w.StringGrid1->item(2, 2);

        c.change(w);

        EXPECT_EQ(w.StringGrid1->item(1, 0)->text(), c.text);
        EXPECT_EQ(w.StringGrid1->item(1, 1)->text(), c.date);
        EXPECT_EQ(w.StringGrid1->item(0, 0), first) << "row 1 was rebuilt";
        EXPECT_EQ(w.StringGrid1->item(2, 2), third) << "row 3 was rebuilt";
        EXPECT_EQ(w.RowCount(), 3);
        // Boxes recorded in this case must not carry over into the next one.
        Gui::MessageBoxScript::clear();
    }
}

TEST_F(ListRepaintTest, AFinishedReminderMovesTheRowsBelowItUp)
{
    WriteDataFile({MakeRecord({.text = "First"}), MakeRecord({.text = "Once"}), MakeRecord({.text = "Third"})});
    Unit1::TfrmGrid& w = CreateAndShow();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.RowCount() == 3; }));
    // Row 2 is "Once". When it is finished, "Third" moves from slot 3 to slot 2, and the selection
    // and CurRec stay at 2, so both now mean "Third".
    w.SelectRow(2);

    w.btnAck->click();

    ASSERT_EQ(w.RowCount(), 2);
    EXPECT_EQ(w.StringGrid1->item(1, 0)->text(), QStringLiteral("Third"));
    EXPECT_EQ(w.CurrentRow(), 2);
    EXPECT_EQ(Common::CurRec, 2);
    EXPECT_EQ(w.NoItems->text(), QStringLiteral("2 reminders"));
}

} // namespace
