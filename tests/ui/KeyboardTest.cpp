// SPDX-License-Identifier: GPL-3.0-or-later
// The forms and the main window under the keyboard: Enter, access keys, the list's own keys.

#include "EditorTestSupport.h"
#include "MainWindowTestSupport.h"
#include "ScriptedUser.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

using namespace Common;
using TestSupport::FillTable;
using TestSupport::MakeRecord;
using TestSupport::whileShown;
using Unit4::StoreEditForm;

namespace {

// whileActive gives the tests here their active window: they load one of the shared forms first,
// then act on it while it is shown. Key presses, focus and the default button are only worth
// checking while the window is active.
class FormKeyboardTest : public TestSupport::EditorTest {
protected:
    // Shows the form, active, for the action; a button it presses may close it.
    template <class Action>
    static void whileActive(Gui::ReminderForm* form, Action action)
    {
        // The ASSERT inside this lambda returns from the lambda alone. If the window never becomes
        // active the failure is recorded and the action is skipped, but the calling test carries
        // on with its checks after the showing.
        whileShown(*form, [&] {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
            action();
        });
    }
};

TEST_F(FormKeyboardTest, IntervalIsCheckedBeforeTheButtonActsHoweverPressed)
{
    // The interval of 5 differs both from the 0 typed below and from the 1 it must be corrected
    // to, so a 1 at the end can't be the old value.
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
        // Each case starts without a data file, so the single record the adding cases read back is
        // the one they have just saved.
        std::filesystem::remove(DataFileName);
        CurRec = 1;
        // Any value but 0 would do: the check for 0 further down then shows that the form itself
        // set the flag during this showing.
        EditCancelled = 7;
        load(c.form);
        // The messages shown are kept across cases. Without clearing them the count of one below
        // would fail from the second case on.
        Gui::MessageBoxScript::clear();
        whileActive(c.form, [&] {
            c.form->txtFreqInt->setFocus(Qt::TabFocusReason);
            // Selecting everything makes the typed 0 replace the loaded interval. Otherwise a 5
            // could become 50 and there would be nothing to correct.
            c.form->txtFreqInt->selectAll();
            QTest::keyClicks(c.form->txtFreqInt, QStringLiteral("0"));
            const QString how = QLatin1String(c.how);
            // Return goes to the field, so it reaches the button only as the form's default. The
            // access key goes to the form, with A for adding and S for saving. click() leaves the
            // focus in the field, so the check can't depend on the field losing focus first.
            if (how == "Enter")
                QTest::keyClick(c.form->txtFreqInt, Qt::Key_Return);
            else if (how == "access key")
                QTest::keyClick(c.form, c.form == Unit5::FormAdd ? Qt::Key_A : Qt::Key_S, Qt::AltModifier);
            else
                c.form->actionButton()->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !c.form->isVisible(); }, 1000));   // access keys click later
        });
        const auto& shown = Gui::MessageBoxScript::shown();
        // Exactly one message: the correction must not be announced a second time when both
        // leaving the field and pressing the button could trigger it.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, "Frequency interval invalid; set to 1");
        if (c.form == Unit5::FormAdd) {
            const auto saved = TestSupport::ReadDataFile();
            ASSERT_EQ(saved.size(), 1u);
            EXPECT_EQ(saved[0].FreqInt, 1);
        } else {
            // Here nothing is read from the data file: the accepted values are still in the form,
            // and StoreEditForm(1) copies them into reminder 1, where the corrected interval must
            // show.
            EXPECT_EQ(EditCancelled, 0);
            StoreEditForm(1);
            EXPECT_EQ(Reminders[1].FreqInt, 1);
        }
    }
}

// Joins the names of all default buttons, so that two at once, giving "btnAddRec btnCancel", fail
// a comparison with one name just as an empty string for none does.
QString defaultButtons(const QWidget& window)
{
    QStringList names;
    for (const QPushButton* b : window.findChildren<QPushButton*>())
        if (b->isDefault())
            names << b->objectName();
    return names.join(QLatin1Char(' '));
}

TEST_F(FormKeyboardTest, DefaultFrameFollowsTheFocus)
{
    FillTable({MakeRecord({})});
    CurRec = 1;
    struct Case {
        Gui::ReminderForm* form;
        const char* focus;
        const char* framed;   // the one default button, or none
    };
    const Case cases[] = {
        {Unit5::FormAdd, "btnCancel", "btnCancel"}, {Unit5::FormAdd, "txtNotes", "btnAddRec"},
        {Unit5::FormAdd, "btnAddRec", "btnAddRec"}, {Unit5::FormAdd, "txtReminderText", "btnAddRec"},
        {Unit4::FormEdit, "btnCancel", "btnCancel"}, {Unit4::FormEdit, "StartDate", "btnSaveRec"},
        {Unit2::Form2, "btnDelRec", "btnDelRec"}, {Unit2::Form2, "btnCancel", "btnCancel"},
    };
    // Each form is loaded and shown once and its cases run in turn within that showing. The order
    // matters: after btnCancel has had the frame, focus on txtNotes must bring it back to
    // btnAddRec, which a frame stuck on the last button would fail.
    for (Gui::ReminderForm* form : forms()) {
        load(form);
        whileActive(form, [&] {
            for (const Case& c : cases) {
                if (c.form != form)
                    continue;
                SCOPED_TRACE(form->objectName().toStdString() + " focus on " + c.focus);
                form->findChild<QWidget*>(QLatin1String(c.focus))->setFocus(Qt::TabFocusReason);
                EXPECT_EQ(defaultButtons(*form), c.framed);
            }
        });
    }
}

// The forms are made once and kept: a showing left with the focus elsewhere must not carry
// that focus, or its frame, into the next.
TEST_F(FormKeyboardTest, EachShowingStartsWithTheDesignedFocusAndFrame)
{
    FillTable({MakeRecord({})});
    CurRec = 1;
    struct Case {
        Gui::ReminderForm* form;
        const char* leftOn;
        const char* opensOn;
        const char* framed;
    };
    // In every case leftOn differs from opensOn, so focus carried over from the first showing
    // can't pass for the designed one. The delete form opens on Cancel, not on the button that
    // deletes.
    const Case cases[] = {
        {Unit5::FormAdd, "btnCancel", "txtReminderText", "btnAddRec"},
        {Unit4::FormEdit, "btnCancel", "txtReminderText", "btnSaveRec"},
        {Unit2::Form2, "btnDelRec", "btnCancel", "btnCancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form->objectName().toStdString() + " left with the focus on " + c.leftOn);
        load(c.form);
        whileActive(c.form, [&] {
            c.form->findChild<QWidget*>(QLatin1String(c.leftOn))->setFocus(Qt::TabFocusReason);
            // Escape goes to whichever widget has the focus and must close the form from there.
            // The ASSERT after the showing makes sure of it before the form is loaded again.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        ASSERT_FALSE(c.form->isVisible());
        load(c.form);
        whileActive(c.form, [&] {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.opensOn);
            EXPECT_EQ(defaultButtons(*c.form).toStdString(), c.framed);
        });
    }
}

class MainWindowKeyboardTest : public TestSupport::MainWindowTestBase {};

TEST_F(MainWindowKeyboardTest, EnterPressesTheFocusedButton)
{
    Unit1::TfrmGrid& w = CreateAndShow();
    // Whatever form a command opens is closed at once; only the press counts here.
    Gui::SetModalDriverForTesting([](QDialog& form) { form.close(); });
    // btnExit has to stay last, because its press closes the window the other buttons need.
    for (QPushButton* button : {w.btnSortbyDate, w.btnSortByText, w.btnAbout, w.btnCheckRems, w.btnPrintRems,
                                w.btnEdit, w.btnAddRem, w.btnDeleteRem, w.btnExit}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // The form opened by the previous button may have taken the activation, so the window is
        // made active again before each press.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        button->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(defaultButtons(w), button->objectName()) << "the frame marks the focused button";
        QSignalSpy pressed(button, &QPushButton::clicked);
        // One button gets the keypad's Enter and the others Return, so both key codes are covered.
        QTest::keyClick(button, button == w.btnAbout ? Qt::Key_Enter : Qt::Key_Return);
        EXPECT_EQ(pressed.count(), 1);
    }
    EXPECT_FALSE(w.isVisible()) << "Enter on Exit closed the window";
}

TEST_F(MainWindowKeyboardTest, StandardShortcutsGiveTheirCommandsFromAnywhereInTheWindow)
{
    TestSupport::WriteDataFile({MakeRecord({.text = "first"}), MakeRecord({.text = "second"})});
    Unit1::TfrmGrid& w = CreateAndShow();
    // Rows count from 1 here, so this is "second". Starting off the first row lets the CurRec
    // check at the end tell the selected row from a default of 1.
    w.SelectRow(2);
    const struct {
        const char* name;
        QKeyCombination key;
        QString form;   // the form the command opens
    } cases[] = {
        {"Ctrl+N adds", Qt::CTRL | Qt::Key_N, "FormAdd"},
        {"F2 edits the selected reminder", QKeyCombination(Qt::Key_F2), "FormEdit"},
        {"Delete asks before it deletes", QKeyCombination(Qt::Key_Delete), "Form2"},
    };
    for (const auto& c : cases) {
        // Each shortcut is tried from the list and from a button, since a key handled by the list
        // alone would work only from the first.
        for (QWidget* focus : std::initializer_list<QWidget*>{w.StringGrid1, w.btnExit}) {
            SCOPED_TRACE(std::string(c.name) + " with the focus on " + focus->objectName().toStdString());
            focus->setFocus(Qt::TabFocusReason);
            // The scripted user must exist before the key is pressed, as it answers the form that
            // the key opens. Cancelling each time keeps both reminders, so every pass starts from
            // the same two rows.
            TestSupport::ScriptedUser user({TestSupport::press("btnCancel")});
            QTest::keyClick(focus, c.key.key(), c.key.keyboardModifiers());
            EXPECT_EQ(user.shownForms, QStringList{c.form});
            EXPECT_EQ(w.RowCount(), 2);
            w.SelectRow(2);
        }
    }
    EXPECT_EQ(CurRec, 2) << "F2 and Delete took the selected row";

    // Ctrl+P prints the current reminders, as the button does.
    Gui::SetPrintDialogAnswerForTesting(Gui::PrintDialogAnswer::ToPdf(QStringLiteral("listing.pdf")));
    QTest::keyClick(w.btnExit, Qt::Key_P, Qt::ControlModifier);
    // The prepared answer is global; clearing it keeps it from answering a print dialog in a later
    // test.
    Gui::SetPrintDialogAnswerForTesting(std::nullopt);
    EXPECT_TRUE(std::filesystem::exists("listing.pdf"));
}

TEST_F(MainWindowKeyboardTest, ListKeysEditDeleteAndQuit)
{
    TestSupport::WriteDataFile({MakeRecord({.text = "first"}), MakeRecord({.text = "second"}), MakeRecord({.text = "third"})});
    Unit1::TfrmGrid& w = CreateAndShow();
    ASSERT_EQ(w.RowCount(), 3);
    w.StringGrid1->setFocus(Qt::TabFocusReason);
    w.SelectRow(2);
    {
        TestSupport::ScriptedUser user({TestSupport::press("btnCancel")});
        QTest::keyClick(w.StringGrid1, Qt::Key_Return);
        EXPECT_EQ(user.shownForms, QStringList{"FormEdit"});
        EXPECT_EQ(CurRec, 2);
    }
    {
        // Delete asks first, with the delete form; its Cancel keeps the reminder.
        TestSupport::ScriptedUser user({TestSupport::press("btnCancel"), TestSupport::press("btnDelRec")});
        QTest::keyClick(w.StringGrid1, Qt::Key_Delete);
        EXPECT_EQ(w.RowCount(), 3);
        QTest::keyClick(w.StringGrid1, Qt::Key_Delete);
        EXPECT_EQ(user.shownForms, QStringList({"Form2", "Form2"}));
    }
    ASSERT_EQ(w.RowCount(), 2);
    // The table's own items count from 0, unlike SelectRow. Item 1 is therefore the second row,
    // where "third" has moved up after the deletion.
    EXPECT_EQ(w.StringGrid1->item(1, 0)->text(), "third");
    // The deletion must have reached the data file too, not just the list.
    EXPECT_EQ(TestSupport::ReadDataFile().size(), 2u);

    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
}

} // namespace
