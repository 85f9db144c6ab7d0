// SPDX-License-Identifier: GPL-3.0-or-later
// The running Quorvel's socket: a second start on the same data file asks it to come to the
// front and hears back; once the lock is given up, nothing is left listening.

#include "UiTestSupport.h"

#include "Common/Gui/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <future>

namespace {

using namespace TestSupport;
using namespace std::chrono_literals;

class InstanceLockSocketTest : public UiTest {
protected:
    void TearDown() override
    {
        Gui::SetBroughtToFrontObserverForTesting(nullptr);
        UiTest::TearDown();
    }
};

TEST_F(InstanceLockSocketTest, ASecondStartBringsTheHolderToTheFrontThenFindsNobodyAfterRelease)
{
    const QString dataFile = QStringLiteral("Quorvdat.Dat");
    const QString socketFile = Gui::InstanceLock::socketFileFor(dataFile);
    QWidget window;
    window.setObjectName(QStringLiteral("frmGrid"));
    QWidget* brought = nullptr;
    Gui::SetBroughtToFrontObserverForTesting([&brought](QWidget& w) { brought = &w; });

    Gui::InstanceLock holder(dataFile);
    ASSERT_EQ(holder.acquire(), Gui::InstanceLock::Access::Granted);
    holder.setMainWindow(&window);
    Gui::InstanceLock second(dataFile);
    EXPECT_EQ(second.acquire(), Gui::InstanceLock::Access::HeldByAnother);

    // The second start waits for its answer; the holder answers from its event loop.
    auto answered = std::async(std::launch::async, [&second] { return second.bringHolderToFront(); });
    ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered.wait_for(0s) == std::future_status::ready; }, 10000));
    EXPECT_TRUE(answered.get());
    EXPECT_EQ(brought, &window);

    holder.release();
    EXPECT_FALSE(QFile::exists(socketFile)) << "the socket outlived the lock";
    EXPECT_EQ(second.acquire(), Gui::InstanceLock::Access::Granted);
    second.release();
}

} // namespace
