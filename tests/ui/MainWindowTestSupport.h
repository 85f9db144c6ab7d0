// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Base fixture of the main-window tests: version values the start-up can read.

#include "UiTestSupport.h"

#include "About/AboutBox.h"
#include "Unit1/MainWindow.h"
#include "Unit2/DeleteForm.h"
#include "Unit3/CurrentReminderDialog.h"
#include "Unit4/EditForm.h"
#include "Unit5/AddForm.h"
#include "VInfoF/VersionInfo.h"

#include <QTest>

#include <memory>

namespace TestSupport {

class MainWindowTestBase : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The test program carries no version information, so the start-up read keeps these.
        VInfoF::VerMajor = QStringLiteral("3");
        VInfoF::VerMinor = QStringLiteral("0");
        VInfoF::VerRelease = QStringLiteral("0");
    }
    void TearDown() override
    {
        window_.reset();
        UiTest::TearDown();
    }

    Unit1::TfrmGrid& Create(const QStringList& arguments = {QStringLiteral("quorvel")})
    {
        // A new window clears the created-flags; the forms made for an earlier one go first.
        window_.reset();
        DropForms();
        window_ = std::make_unique<Unit1::TfrmGrid>(arguments);
        return *window_;
    }

    Unit1::TfrmGrid& CreateAndShow()
    {
        Unit1::TfrmGrid& w = Create();
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }

    std::unique_ptr<Unit1::TfrmGrid> window_;
};

} // namespace TestSupport
