// SPDX-License-Identifier: GPL-3.0-or-later
// What a desktop user expects of the windows beyond their layout: which file is open, readable
// texts on any palette, names for assistive technology.

#include "EditorTestSupport.h"
#include "MainWindowTestSupport.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QLabel>

using namespace Common;

namespace {

class DesktopTest : public TestSupport::MainWindowTestBase {};

TEST_F(DesktopTest, CountLabelTellsWhichDataFileIsOpen)
{
    TestSupport::WriteDataFile({TestSupport::MakeRecord({})});
    Unit1::TfrmGrid& w = CreateAndShow();
    EXPECT_EQ(w.windowTitle(), "Quorvdat.Dat") << "the caption stays as it was";
    EXPECT_EQ(w.NoItems->text(), "1 reminders");
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("Quorvdat.Dat"));
    EXPECT_TRUE(QDir::isAbsolutePath(w.NoItems->toolTip()));
    EXPECT_EQ(w.NoItems->toolTip(), path);
}

class FormPlacementTest : public TestSupport::EditorTest {};

TEST_F(FormPlacementTest, FormsOpenAtTheSamePlaceEveryTime)
{
    TestSupport::FillTable({TestSupport::MakeRecord({})});
    CurRec = 1;
    const struct {
        Gui::ReminderForm* form;
        QPoint designed;   // the frame's top left
    } forms[] = {{Unit5::FormAdd, {48, 85}}, {Unit4::FormEdit, {77, 85}}, {Unit2::Form2, {37, 100}}};
    for (const auto& f : forms) {
        QList<QPoint> places;
        for (int use = 0; use < 40; ++use) {
            load(f.form);
            TestSupport::whileShown(*f.form, [&] {
                QTest::qWait(30);   // the frame becomes known once the window is up
                places << f.form->frameGeometry().topLeft();
                if (use % 3 == 0)
                    f.form->btnCancel->click();
                else if (use % 3 == 1)
                    QTest::keyClick(f.form, Qt::Key_Escape);
                else
                    f.form->close();   // the frame's close box
            });
        }
        EXPECT_EQ(places, QList<QPoint>(places.size(), f.designed)) << f.form->objectName().toStdString();
    }
}

} // namespace
