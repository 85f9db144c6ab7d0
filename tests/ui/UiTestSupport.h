// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Base fixture of the UI tests: a scratch current directory, a fixed today, scripted message
// boxes, fresh shared state, no modal driver left from an earlier test, and no secondary form
// either: the program makes each form once and keeps it, so one kept across tests would carry
// the focus and the default button of a showing the next test never made.

#include "support/RecordFixtures.h"

#include "Common/DateText.h"
#include "Common/Gui/MessageBoxes.h"
#include "Common/Gui/Modal.h"
#include "Common/Gui/Printer.h"
#include "Common/DataVersion.h"
#include "Common/ReminderTable.h"
#include "Common/SharedState.h"
#include "Unit1/SecondaryForms.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

namespace TestSupport {

// Thrown by the program-end hook in tests, so a fatal check can be asserted.
struct ProgramEnded : std::runtime_error {
    ProgramEnded() : std::runtime_error("program ended") {}
};

// For tests that drive a real modal loop: whatever happens, no loop outlives the test.
class ModalFallback {
public:
    ModalFallback()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (QWidget* open = QApplication::activeModalWidget())
                open->close();
        });
        timer_.start(5000);
    }

private:
    QTimer timer_;
};

// The environment of the real program started by a test: offscreen, its user played by
// `script` through the test hook, today fixed.
inline QProcessEnvironment ProgramEnvironment(const QString& script, const QString& today = QStringLiteral("01/15/2025"))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUORVEL_TEST_SCRIPT"), script);
    env.insert(QStringLiteral("QUORVEL_TEST_TODAY"), today);
    return env;
}

#ifdef WRITE_FAIL_SHIM
// The environment that preloads the fault shim (tests/faults) into the program, with its
// settings; a sanitized program takes it after its own runtime.
inline std::map<QString, QString> WithFaultShim(std::map<QString, QString> settings)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings[QStringLiteral("LD_PRELOAD")] = QStringLiteral(WRITE_FAIL_SHIM);
    settings[QStringLiteral("ASAN_OPTIONS")] = QString::fromLatin1(asan && *asan ? asan : "")
                                             + QLatin1String(asan && *asan ? ":" : "")
                                             + QLatin1String("verify_asan_link_order=0");
    return settings;
}
#endif

class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Common::SetTodayForTesting(Common::MakeDate(2025, 1, 15));
        Gui::MessageBoxScript::enable();
        Gui::SetModalDriverForTesting(nullptr);
        // A real print dialog would wait for a user; tests that print give their own answer.
        Gui::SetPrintDialogAnswerForTesting(Gui::PrintDialogAnswer::Cancelled());
        Common::DataVersion = 0;
        Common::EditCancelled = Common::DelResult = Common::CurResult = 0;
        DropForms();
    }
    void TearDown() override
    {
        DropForms();
        Gui::SetModalDriverForTesting(nullptr);
        Common::SetTodayForTesting(std::nullopt);
    }

    // The forms made so far go, and each is made anew when next needed, as in a new program.
    static void DropForms() { Unit1::SecondaryForms::DestroyAll(); }

    ScratchDirectory dir_;

private:
    // The program's message boxes stay; a fatal check throws instead of ending the tests.
    class FatalChecksThrow final : public Common::DataFileHostLayer {
    public:
        void EndProgram() override { throw ProgramEnded(); }
    };
    FreshProgramData programData_;
    FatalChecksThrow fatalChecksThrow_;
};

} // namespace TestSupport
