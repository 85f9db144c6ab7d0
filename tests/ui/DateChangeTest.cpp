// SPDX-License-Identifier: GPL-3.0-or-later
// The open main window keeps up with the date: a new day lists the file anew, and the due
// reminders' rows stand out in bold.

#include "MainWindowTestSupport.h"

#include <QLabel>
#include <QTableWidget>

using namespace TestSupport;

namespace {

class DateChangeTest : public MainWindowTestBase {
protected:
    void SetUp() override
    {
        MainWindowTestBase::SetUp();
        // No notice reaches a desktop the tests run on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    }

    // Each row as its text, with a "*" when it is bold; every cell of a row alike.
    static QStringList rows(const Unit1::TfrmGrid& w)
    {
        QStringList out;
        for (int r = 0; r < w.StringGrid1->rowCount(); ++r) {
            const bool bold = w.StringGrid1->item(r, 0)->font().bold();
            for (int c = 1; c < 3; ++c)
                EXPECT_EQ(w.StringGrid1->item(r, c)->font().bold(), bold) << r << "," << c;
            out << w.StringGrid1->item(r, 0)->text() + (bold ? QStringLiteral(" *") : QString());
        }
        return out;
    }
};

TEST_F(DateChangeTest, ANewDayListsTheFileAnewWithTheDueRowsInBold)
{
    const auto tomorrow = MakeRecord({.text = "Tomorrow", .start = "01/16/2025"});
    const std::vector<Common::TReminderRec> records = {
        MakeRecord({.text = "Today"}), tomorrow, MakeRecord({.text = "Old bill", .start = "01/01/2025", .end = "01/10/2025"}),
        MakeRecord({.text = "Bin day", .start = "01/14/2025", .frequency = Common::frWeekly, .type = Common::rtEventNotice}),
        MakeRecord({.text = "Unreadable", .start = "13/45/2025"})};
    WriteDataFile(records);
    Unit1::TfrmGrid& w = CreateAndShow();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.RowCount() == 5; }));
    EXPECT_EQ(rows(w), QStringList({"Today *", "Tomorrow", "Old bill *", "Bin day", "Unreadable"}));

    // The same day again changes nothing, even when the file did.
    auto more = records;
    more.push_back(MakeRecord({.text = "Added elsewhere", .start = "01/16/2025"}));
    WriteDataFile(more);
    w.DayTimerTimer();
    EXPECT_EQ(w.RowCount(), 5);

    Common::SetTodayForTesting(Common::MakeDate(2025, 1, 16));
    w.DayTimerTimer();
    EXPECT_EQ(rows(w), QStringList({"Today *", "Tomorrow *", "Old bill *", "Bin day", "Unreadable", "Added elsewhere *"}));
    EXPECT_EQ(w.NoItems->text(), "6 reminders");
    // Listing changed nothing in the file: the Event Notice is caught up by a check only.
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes(more));
}

} // namespace
