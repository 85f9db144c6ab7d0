// SPDX-License-Identifier: GPL-3.0-or-later
// A rebuild of the list repaints it, also when it keeps its number of rows: the cells are
// filled in one change for the whole list.

#include "MainWindowTestSupport.h"

#include <QTableWidget>

namespace {

using namespace TestSupport;

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

class ListRepaintTest : public MainWindowTestBase {};

TEST_F(ListRepaintTest, ARebuildWithTheSameRowsRepaintsTheirCells)
{
    WriteDataFile({MakeRecord({.text = "Before"}), MakeRecord({.text = "Second"})});
    Unit1::TfrmGrid& w = CreateAndShow();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.RowCount() == 2; }));
    QCoreApplication::processEvents();

    PaintCounter counter;
    w.StringGrid1->viewport()->installEventFilter(&counter);
    Common::Reminders[1].ReminderText = "After";
    w.ShowReminderList();
    ASSERT_TRUE(QTest::qWaitFor([&counter] { return counter.paints > 0; }, 2000))
        << "the changed list was not repainted";
    EXPECT_EQ(w.StringGrid1->item(0, 0)->text(), QStringLiteral("After"));
}

} // namespace
