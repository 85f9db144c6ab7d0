// SPDX-License-Identifier: GPL-3.0-or-later
// The current-reminder dialog and the check run's dialogs, played through the modal seam.

#include "LayoutChecks.h"
#include "ScriptedUser.h"
#include "UiTestSupport.h"

#include "Common/CheckRun.h"
#include "Common/Gui/Application.h"
#include "Common/Gui/Printer.h"
#include "Common/NextOccurrence.h"
#include "Unit3/CheckRunDialogs.h"
#include "Unit3/CurrentReminderDialog.h"
#include "Unit4/EditForm.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <filesystem>
#include <functional>

using namespace TestSupport;
using Common::CurResult;
using Unit3::Form3;

namespace {

// The fields as the user sees them at a showing.
struct Shown {
    // The strings are copies, so a test can check them after the dialog has closed.
    QString date, age, text, notes;
};

// The step writes into the caller's Shown through a reference, so that object has to outlive the
// showing. The second argument names the button that ends the step.
Step look(Shown& into, const char* then)
{
    return [&into, then](QDialog&) {
        // The copy is taken before the press, because the press may close the dialog. Edit3 holds
        // the age and Edit2 the text, so the order here follows Shown and not the numbers of the
        // controls.
        into = {Form3->Edit1->text(), Form3->Edit3->text(), Form3->Edit2->text(), Form3->Memo1->toPlainText()};
        press(then)(*Form3);
    };
}

// Plays the edit form: it replaces the text and presses the given button, so one step serves both
// saving and cancelling. The text is captured by value, since the step runs after this call has
// returned.
Step editText(const QString& newText, const char* button)
{
    return [newText, button](QDialog& form) {
        // If another form turns up, the assertion leaves the step here, before Unit4::FormEdit is
        // touched.
        ASSERT_EQ(form.objectName(), QStringLiteral("FormEdit"));
        Unit4::FormEdit->txtReminderText->setText(newText);
        press(button)(form);
    };
}

class CurrentReminderDialogTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Form3 is made only when there is none, so a test may meet a form that earlier showings
        // have used.
        if (!Common::Form3Created)
            Unit3::CreateForm3();
    }

    // Shows the dialog as the check run does, for the reminder in slot 1.
    void showSlot1(const RecordFields& record)
    {
        FillTable({MakeRecord(record)});
        Common::CurRec = 1;
        Common::DueDate = Common::ParseDateText(record.start);
        // The notice window opens noticeDays before the due date: a start of 01/18/2025 with 3
        // days gives 01/15/2025, and the age counts from there.
        Common::NextDate = Common::DueDate - std::chrono::days(record.noticeDays);
        dialogs.ShowCurrentReminder();
    }

    // Goes through the whole run, which picks the reminders and works out their dates itself;
    // showSlot1 sets these by hand for one reminder.
    void runCheck() { Common::CheckReminders(dialogs); }

    Unit3::CheckRunDialogs dialogs;
};

// The age is right-aligned in three places and takes more room when it needs it, as 1355 does.
// From 09/01/2024 to 01/15/2025 there are 29 days left in September, then 31, 30 and 31, then 15
// in January, which makes 136. The case starting on 1/18/2025 also shows that the month gets its
// leading zero in the dialog.
TEST_F(CurrentReminderDialogTest, FieldsShowDueDateAgeTextAndNotes)
{
    struct Case {
        const char* name;
        const char* start;
        int notice;
        const char* date;
        const char* age;
    };
    // Today is 01/15/2025; the age counts from the first day of the notice window.
    const Case cases[] = {
        {"due today, no notice", "01/15/2025", 0, "01/15/2025", "  0"},
        {"due today, 3 days notice", "01/15/2025", 3, "01/15/2025", "  3"},
        {"due in 3 days, 3 days notice", "1/18/2025", 3, "01/18/2025", "  0"},
        {"two days overdue", "01/13/2025", 0, "01/13/2025", "  2"},
        {"over a hundred days", "09/01/2024", 0, "09/01/2024", "136"},
        {"four-digit age", "05/01/2021", 0, "05/01/2021", "1355"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown;
        ScriptedUser user({look(shown, "btnIgn")});
        showSlot1({.text = "Call the dentist", .start = c.start, .noticeDays = c.notice});
        EXPECT_EQ(shown.date, QLatin1String(c.date));
        EXPECT_EQ(shown.age, QLatin1String(c.age));
        EXPECT_EQ(shown.text, QStringLiteral("Call the dentist"));
    }
    EXPECT_EQ(Form3->windowTitle(), QStringLiteral("*** Current Reminder ***"));
}

TEST_F(CurrentReminderDialogTest, NotesShowOneLinePerStoredLine)
{
    Shown shown;
    ScriptedUser user({look(shown, "btnIgn")});
    showSlot1({.notes = "Bring the forms\r\nAsk about the bill\r\nPark behind"});
    EXPECT_EQ(shown.notes, QStringLiteral("Bring the forms\nAsk about the bill\nPark behind"));
    // Three blocks mean that CR and LF together make one break; taken as two breaks they would
    // give five blocks, two of them empty.
    EXPECT_EQ(Form3->Memo1->document()->blockCount(), 3);
}

TEST_F(CurrentReminderDialogTest, FieldsOnlyShowAndAScreenReaderIsToldSo)
{
    // The checks run inside the driver while the dialog is open, so the driver has to close the
    // form itself to let showSlot1 return. It stays set until it is replaced, which is why it is
    // taken out again right after the showing.
    Gui::SetModalDriverForTesting([](QDialog& form) {
        // What a screen reader reads: every field read-only, the caption without its stars.
        for (QWidget* field : std::initializer_list<QWidget*>{Form3->Edit1, Form3->Edit2, Form3->Memo1, Form3->Edit3}) {
            SCOPED_TRACE(field->objectName().toStdString());
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(field);
            ASSERT_NE(spoken, nullptr);
            EXPECT_TRUE(spoken->state().readOnly);
        }
        // The spoken name is separate from the window title: the stars stay in the visible caption
        // but are not read out.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&form)->text(QAccessible::Name), QStringLiteral("Current Reminder"));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("*** Current Reminder ***"));
        // Typing into the age changes nothing.
        const QString age = Form3->Edit3->text();
        Form3->Edit3->setFocus();
        // The keys are sent straight to the field, so an unchanged age means that the field
        // refuses input, not that the focus was elsewhere.
        QTest::keyClicks(Form3->Edit3, QStringLiteral("99"));
        EXPECT_EQ(Form3->Edit3->text(), age);
        form.close();
    });
    showSlot1({.text = "Dentist", .start = "01/15/2025"});
    Gui::SetModalDriverForTesting(nullptr);
    // A default or autoDefault button would react to Enter pressed in a field. With neither set,
    // Enter is left to the focused button, which the Escape and Enter test below checks by
    // keyboard.
    for (QPushButton* b : Form3->findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
        EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
    }
}

TEST_F(CurrentReminderDialogTest, CaptionsAreWholeAndClearOfTheFields)
{
    // An empty list is a pass; otherwise the joined list reports the faults found in one message.
    const QStringList faults = CrowdedControls(*Form3);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
}

TEST_F(CurrentReminderDialogTest, EachButtonLeavesItsOutcomeAndCloses)
{
    // btnEdit is not in this table because pressing it first brings up the edit form, which the
    // edit tests below play.
    const std::pair<const char*, int> cases[] = {
        {"btnAck", Common::crAcknowledge}, {"btnPrint", Common::crPrint}, {"btnIgn", Common::crIgnore},
        {"btnStop", Common::crStop},
    };
    for (const auto& [button, outcome] : cases) {
        SCOPED_TRACE(button);
        // Both values start as the wrong answer. If the step did not run, the outcome would stay
        // crNone and openAfter would stay true, and the case would fail.
        CurResult = Common::crNone;
        bool openAfter = true;
        ScriptedUser user({[&, button = button](QDialog& form) {
            press(button)(form);
            openAfter = form.isVisible();
        }});
        showSlot1({});
        EXPECT_EQ(CurResult, outcome);
        EXPECT_FALSE(openAfter);
    }
}

// The stale outcome gives this test its point: if closing set nothing, CurResult would still say
// crAcknowledge, and a caller would take the reminder as done.
TEST_F(CurrentReminderDialogTest, CloseBoxActsAsIgnore)
{
    CurResult = Common::crAcknowledge;   // left from an earlier Acknowledge
    ScriptedUser user({[](QDialog& form) { form.close(); }});
    showSlot1({});
    EXPECT_EQ(CurResult, Common::crIgnore);
}

// A weekly reminder comes first because an acknowledge would show on it: its start would move from
// 01/15/2025 to 01/22/2025. The unchanged start and file bytes show that the close box did not
// count as the earlier Acknowledge, and the second showing proves that the run went on.
TEST_F(CurrentReminderDialogTest, CloseBoxInARunGoesOnWithoutTouchingTheReminder)
{
    const auto weekly = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
    const auto second = MakeRecord({.text = "Second"});
    WriteDataFile({weekly, second});
    Common::LoadReminders();
    CurResult = Common::crAcknowledge;
    Shown next;
    ScriptedUser user({[](QDialog& form) { form.close(); }, look(next, "btnIgn")});
    runCheck();
    EXPECT_EQ(next.text, QStringLiteral("Second"));
    EXPECT_EQ(Common::Reminders[1].StartDate.str(), "01/15/2025");
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({weekly, second}));
}

TEST_F(CurrentReminderDialogTest, EscapeChoosesNothingAndEnterPressesOnlyTheFocusedButton)
{
    CurResult = Common::crNone;
    bool openAfterKeys = false;
    ScriptedUser user({[&](QDialog& form) {
        QTest::keyClick(&form, Qt::Key_Escape);
        QTest::keyClick(Form3->Edit2, Qt::Key_Return);
        // Read before Stop is pressed, so it covers Escape on the form and Return in a text field:
        // both must leave the dialog open and the outcome unset.
        openAfterKeys = form.isVisible() && CurResult == Common::crNone;
        Form3->btnStop->setFocus();
        QTest::keyClick(Form3->btnStop, Qt::Key_Return);
    }});
    showSlot1({});
    EXPECT_TRUE(openAfterKeys);
    EXPECT_EQ(CurResult, Common::crStop);
}

TEST_F(CurrentReminderDialogTest, TabOrderAndFirstFocus)
{
    // A dialog of its own: later showings keep the focus where the user left it.
    Unit3::TForm3 dialog;
    const QList<QWidget*> expected = {dialog.Edit1, dialog.Edit2, dialog.Memo1, dialog.btnAck, dialog.btnPrint,
                                      dialog.btnEdit, dialog.btnIgn, dialog.btnStop, dialog.Edit3};
    QList<QWidget*> chain;
    QWidget* w = dialog.Edit1;
    // The focus chain is a ring that also passes through widgets not listed here, so the walk
    // keeps just the expected ones, in the order it meets them. It starts and ends at Edit1, hence
    // a test at the bottom of the loop.
    do {
        if (expected.contains(w))
            chain << w;
        w = w->nextInFocusChain();
    } while (w != dialog.Edit1);
    EXPECT_EQ(chain, expected);

    FillTable({MakeRecord({})});
    Common::CurRec = 1;
    QWidget* firstFocus = nullptr;
    ScriptedUser user({[&](QDialog& form) {
        form.activateWindow();
        // The focus is read once the window is active, so the answer does not depend on how
        // quickly the window system brings it up.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        firstFocus = form.focusWidget();
        form.close();
    }});
    Gui::ShowModal(dialog);
    // The first focus is on the reminder text, although the walk above begins at Edit1.
    EXPECT_EQ(firstFocus, dialog.Edit2);
}

TEST_F(CurrentReminderDialogTest, PrintPrintsThePageAsTheDialogShowsIt)
{
    const QString pdf = QString::fromStdString((dir_.path() / "page.pdf").string());
    Gui::ReleasePrinter();
    // The answer has to be in place before the showing, because the printing happens during the
    // press, inside showSlot1. It is taken back afterwards so that it does not reach a later test.
    Gui::SetPrintDialogAnswerForTesting(Gui::PrintDialogAnswer::ToPdf(pdf));
    ScriptedUser user({press("btnPrint")});
    showSlot1({.text = "Pay the rent", .start = "01/18/2025", .noticeDays = 5, .notes = "Before noon\r\nFlat 4B"});
    Gui::SetPrintDialogAnswerForTesting(std::nullopt);
    EXPECT_EQ(CurResult, Common::crPrint);

    QProcess text;
    // Needs pdftotext on the test machine: if it cannot start, waitForFinished returns false and
    // the test stops there. The -layout option keeps a label and its value on one line, and the
    // final dash sends the text to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected : {"Reminder date: 01/18/2025", "Reminder text: Pay the rent", "Before noon", "Flat 4B"})
        EXPECT_TRUE(page.contains(QLatin1String(expected))) << expected << " not in\n" << page.toStdString();
}

TEST_F(CurrentReminderDialogTest, CaughtUpEventNoticeShowsAndPrintsTheDateItReached)
{
    const QString pdf = QString::fromStdString((dir_.path() / "page.pdf").string());
    Gui::ReleasePrinter();
    Gui::SetPrintDialogAnswerForTesting(Gui::PrintDialogAnswer::ToPdf(pdf));
    // Three days behind: the run moves it on to today before showing it.
    FillTable({MakeRecord({.text = "Pension paid", .start = "01/12/2025", .frequency = Common::frDaily,
                           .type = Common::rtEventNotice})});
    Shown shown;
    // Printing does not finish the reminder. The run shows it again, so a second step is needed to
    // leave it.
    ScriptedUser user({look(shown, "btnPrint"), press("btnIgn")});
    runCheck();
    Gui::SetPrintDialogAnswerForTesting(std::nullopt);
    EXPECT_EQ(shown.date, QStringLiteral("01/15/2025"));
    // The age is 0 and not 3, because it counts from the date reached: 01/12 moved on day by day
    // to 01/15.
    EXPECT_EQ(shown.age, QStringLiteral("  0"));

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains(QLatin1String("Reminder date: 01/15/2025"))) << page.toStdString();
}

TEST_F(CurrentReminderDialogTest, PrintCancelledPrintsNothingAndTheRunShowsTheReminderAgain)
{
    FillTable({MakeRecord({.text = "Pay the rent"})});
    Gui::ReleasePrinter();
    Gui::SetPrintDialogAnswerForTesting(Gui::PrintDialogAnswer::Cancelled());
    Shown again;
    ScriptedUser user({press("btnPrint"), look(again, "btnIgn")});
    runCheck();
    Gui::SetPrintDialogAnswerForTesting(std::nullopt);
    // Two showings of Form3 mean that the cancelled print left the reminder waiting. The checks
    // below add that cancelling is a choice and not an error: no job stays open and no message
    // appears.
    EXPECT_EQ(user.shownForms, QStringList({"Form3", "Form3"}));
    EXPECT_EQ(again.text, QStringLiteral("Pay the rent"));
    EXPECT_FALSE(Gui::ThePrinter().jobOpen());
    EXPECT_TRUE(Gui::MessageBoxScript::shown().isEmpty());
}

TEST_F(CurrentReminderDialogTest, EditSaveWritesTheFileAtOnceAndTheNextShowingHasTheNewText)
{
    WriteDataFile({MakeRecord({.text = "Old text", .frequency = Common::frWeekly})});
    Common::LoadReminders();
    std::string fileAfterEdit;
    Shown again;
    ScriptedUser user({
        [&](QDialog& form) {
            // The edit form is played by the next step while this press is still running, so the
            // read after it already sees what the save wrote.
            press("btnEdit")(form);
            fileAfterEdit = ReadFile(Common::DataFileName);
        },
        editText(QStringLiteral("New text"), "btnSaveRec"),
        look(again, "btnIgn"),
    });
    runCheck();
    EXPECT_EQ(user.shownForms, QStringList({"Form3", "FormEdit", "Form3"}));
    // The size of one record: the edit replaced the stored record and did not append a second.
    ASSERT_EQ(fileAfterEdit.size(), Common::RecordSize);
    EXPECT_EQ(ReadDataFile()[0].ReminderText.str(), "New text");
    EXPECT_EQ(again.text, QStringLiteral("New text"));
}

TEST_F(CurrentReminderDialogTest, EditCancelLeavesTheReminder)
{
    const auto rec = MakeRecord({.text = "Old text"});
    WriteDataFile({rec});
    Common::LoadReminders();
    Shown again;
    // The cancelled text is looked for in three places afterwards: the next showing, the table and
    // the file. btnStop then ends the run.
    ScriptedUser user({press("btnEdit"), editText(QStringLiteral("Typed, then cancelled"), "btnCancel"),
                       look(again, "btnStop")});
    runCheck();
    EXPECT_EQ(CurResult, Common::crStop);
    EXPECT_EQ(again.text, QStringLiteral("Old text"));
    EXPECT_EQ(Common::Reminders[1].ReminderText.str(), "Old text");
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({rec}));
}

TEST_F(CurrentReminderDialogTest, AFailedSaveAfterEditLeavesTheDialogOpen)
{
    const auto rec = MakeRecord({.text = "Old text"});
    WriteDataFile({rec});
    Common::LoadReminders();
    // Taking away write permission is what makes the save fail. Read permission stays, so the file
    // can still be compared below.
    std::filesystem::permissions(Common::DataFileName, std::filesystem::perms::owner_read);
    bool openAfterError = false;
    ScriptedUser user({
        [&](QDialog& form) {
            // When this press returns, the edit form has been played and the save has failed. The
            // same showing goes on, so this step must press btnIgn itself, and there is no third
            // step.
            press("btnEdit")(form);
            openAfterError = form.isVisible();
            press("btnIgn")(form);
        },
        editText(QStringLiteral("New text"), "btnSaveRec"),
    });
    showSlot1({.text = "Old text"});
    EXPECT_TRUE(openAfterError);
    ASSERT_EQ(Gui::MessageBoxScript::shown().size(), 1);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].kind, Gui::BoxKind::Error);
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({rec}));
    // The table holds the reminder as the file does, so no later save writes the edit unasked.
    EXPECT_EQ(Common::Reminders[1].ReminderText.str(), "Old text");
}

TEST_F(CurrentReminderDialogTest, RunAcknowledgesIgnoresAndAsksAboutExpiredReminders)
{
    // The records take different paths. The first is past its end date and is asked about in a
    // message box, the second is due and acknowledged, the third is passed over until 02/01/2025,
    // and the fourth is a day late and ignored. So two dialogs need steps, and the Yes for the box
    // has to be set before the run.
    const auto expired = MakeRecord({.text = "Old bill", .end = "01/01/2025", .notes = "Paid?"});
    const auto weekly = MakeRecord({.text = "Water the plants", .frequency = Common::frWeekly});
    const auto later = MakeRecord({.text = "Not yet", .start = "02/01/2025"});
    const auto ignored = MakeRecord({.text = "Call mother", .start = "01/14/2025"});
    WriteDataFile({expired, weekly, later, ignored});
    Common::LoadReminders();
    Gui::MessageBoxScript::answerYesNo(true);
    Shown first, second;
    ScriptedUser user({look(first, "btnAck"), look(second, "btnIgn")});
    runCheck();

    EXPECT_EQ(first.text, QStringLiteral("Water the plants"));
    EXPECT_EQ(second.text, QStringLiteral("Call mother"));
    EXPECT_EQ(second.age, QStringLiteral("  1"));
    ASSERT_EQ(Gui::MessageBoxScript::shown().size(), 1);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].kind, Gui::BoxKind::Confirmation);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].text,
              QStringLiteral("Reminder for 01/15/2025:\r\rOld bill\rPaid?\r\rThis reminder is past its end date. "
                             "Do you wish to delete this reminder at this time?"));
    // The acknowledge saved at once; the expiry deletion only waits for the next save.
    auto weeklyMoved = weekly;
    // One week on from 01/15/2025. The expired record is missing from the expected file because it
    // left the table before this acknowledge saved it.
    weeklyMoved.StartDate = "01/22/2025";
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({weeklyMoved, later, ignored}));
}

TEST_F(CurrentReminderDialogTest, RunWithNothingDueSaysSo)
{
    FillTable({MakeRecord({.start = "03/01/2025"})});
    // A user without steps: nothing is due before March, so the run should bring up the message
    // box and no dialog.
    ScriptedUser user({});
    runCheck();
    ASSERT_EQ(Gui::MessageBoxScript::shown().size(), 1);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].kind, Gui::BoxKind::Information);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].text, QStringLiteral("There are no current reminders."));
}

} // namespace
