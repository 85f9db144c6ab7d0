// SPDX-License-Identifier: GPL-3.0-or-later
// The printing tests against a private CUPS scheduler. It starts before anything asks for a
// printer, because libcups reads CUPS_SERVER once, at its first use.

#include "PrivateCups.h"
#include "QueueTestSupport.h"

#include "Common/Gui/Application.h"
#include "Common/Gui/MessageBoxes.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    Gui::SetUpApplication();
    Gui::MessageBoxScript::enable();
    std::unique_ptr<TestSupport::PrivateCups> cups;
    if (!GTEST_FLAG_GET(list_tests))
        cups = std::make_unique<TestSupport::PrivateCups>(QStringLiteral(QUORVEL_CUPS_DIR));
    TestSupport::TheQueue = cups.get();
    const int result = RUN_ALL_TESTS();
    TestSupport::TheQueue = nullptr;
    return result;
}
