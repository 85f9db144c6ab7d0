// SPDX-License-Identifier: GPL-3.0-or-later
// The forms and the main window under the keyboard: Enter, access keys, the list's own keys.

#include "EditorTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Common;
using TestSupport::FillTable;
using TestSupport::MakeRecord;
using TestSupport::whileShown;
using Unit4::StoreEditForm;

namespace {

class FormKeyboardTest : public TestSupport::EditorTest {
protected:
    // Shows the form, active, for the action; a button it presses may close it.
    template <class Action>
    static void whileActive(Gui::ReminderForm* form, Action action)
    {
        whileShown(*form, [&] {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
            action();
        });
    }
};

TEST_F(FormKeyboardTest, IntervalIsCheckedBeforeTheButtonActsHoweverPressed)
{
    const auto everyNDays = MakeRecord({.frequency = frEveryNDays, .freqInt = 5});
    struct Case {
        Gui::ReminderForm* form;
        const char* how;
    };
    const Case cases[] = {
        {Unit5::FormAdd, "Enter"}, {Unit5::FormAdd, "access key"}, {Unit5::FormAdd, "click"},
        {Unit4::FormEdit, "Enter"}, {Unit4::FormEdit, "access key"}, {Unit4::FormEdit, "click"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form->objectName().toStdString() + " by " + c.how);
        FillTable({everyNDays});
        std::filesystem::remove(DataFileName);
        CurRec = 1;
        EditCancelled = 7;
        load(c.form);
        Gui::MessageBoxScript::clear();
        whileActive(c.form, [&] {
            c.form->txtFreqInt->setFocus(Qt::TabFocusReason);
            c.form->txtFreqInt->selectAll();
            QTest::keyClicks(c.form->txtFreqInt, QStringLiteral("0"));
            const QString how = QLatin1String(c.how);
            if (how == "Enter")
                QTest::keyClick(c.form->txtFreqInt, Qt::Key_Return);
            else if (how == "access key")
                QTest::keyClick(c.form, c.form == Unit5::FormAdd ? Qt::Key_A : Qt::Key_S, Qt::AltModifier);
            else
                c.form->actionButton()->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !c.form->isVisible(); }, 1000));   // access keys click later
        });
        const auto& shown = Gui::MessageBoxScript::shown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, "Frequency interval invalid; set to 1");
        if (c.form == Unit5::FormAdd) {
            const auto saved = TestSupport::ReadDataFile();
            ASSERT_EQ(saved.size(), 1u);
            EXPECT_EQ(saved[0].FreqInt, 1);
        } else {
            EXPECT_EQ(EditCancelled, 0);
            StoreEditForm(1);
            EXPECT_EQ(Reminders[1].FreqInt, 1);
        }
    }
}

} // namespace
