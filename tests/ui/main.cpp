// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Gui/Application.h"
#include "Common/Gui/MessageBoxes.h"

#include <QApplication>
#include <gtest/gtest.h>

// Runs every test under one QApplication, offscreen unless QT_QPA_PLATFORM is already set; the
// platform must be chosen before the application is constructed.
int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    Gui::SetUpApplication();
    Gui::MessageBoxScript::enable();
    return RUN_ALL_TESTS();
}
