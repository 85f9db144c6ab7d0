// SPDX-License-Identifier: GPL-3.0-or-later
// What a desktop user expects of the windows beyond their layout: which file is open, readable
// texts on any palette, names for assistive technology.

#include "EditorTestSupport.h"
#include "MainWindowTestSupport.h"

#include <QDir>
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

} // namespace
