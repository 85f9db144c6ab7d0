// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands as the user gives them: buttons and double-clicks on the real
// window, the forms played through the modal seam, the results read off the grid and the file.

#include "MainWindowTestSupport.h"
#include "ScriptedUser.h"

#include "Common/CheckRun.h"
#include "Common/Errors.h"
#include "Common/Gui/RecordText.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QProperty>
#include <QTimer>

#include <filesystem>

using namespace TestSupport;
using Common::TReminderRec;
using Unit1::TfrmGrid;

namespace {

// Builds a record from its text alone where the rest does not matter. The default start,
// 06/01/2025, lies after the tests' today, 01/15/2025, so such a reminder is not due and a check
// run shows no form for it. Tests that need a due one pass 01/15/2025.
TReminderRec rec(const char* text, const char* start = "06/01/2025", std::uint8_t frequency = Common::frOneTime,
                 const char* end = "12/31/2029")
{
    return MakeRecord({.text = text, .start = start, .end = end, .frequency = frequency});
}

// One reminder as the grid shows it and the file holds it: "text date".
QString shown(std::string_view text, std::string_view date)
{
    // Goes through the same conversion as the expected message texts and joins text and date with
    // one space, as gridRows() does, so that rows from the file and from the grid compare
    // directly.
    return Gui::FromRecord(text) + QLatin1Char(' ') + Gui::FromRecord(date);
}

// Most tests here follow one path: open() writes a file and shows a new window, a ScriptedUser is
// set up for the forms to come, a button is clicked, and then gridRows(), fileRows() and boxes()
// are compared with what is expected. The script has to exist before the click, because the click
// does not return until the modal forms are closed.
class MainWindowCommandsTest : public MainWindowTestBase {
protected:
    // Writes the data file and opens the main window on it; its first activation loads the list.
    void open(const std::vector<TReminderRec>& records)
    {
        WriteDataFile(records);
        openWindow();
    }
    void openWindow()
    {
        // The old window goes before the new one is made, so a test that loops over cases never
        // has two of them at once. The raw pointer is set again right after, which is why tests
        // must not keep widgets of the window across a call of open().
        window_.reset();
        window = &CreateAndShow();
        // Slots count from 1 to RecCount and may hold records marked deleted, which get no row.
        // Five records with two of them marked must give three rows.
        int live = 0;
        for (int slot = 1; slot <= Common::RecCount; ++slot)
            live += Common::Reminders[slot].isDeleted() ? 0 : 1;
        ASSERT_EQ(window->RowCount(), live);
        // Forgets what was shown while opening, so that boxes() holds just what the test itself
        // brings up.
        Gui::MessageBoxScript::clear();
    }

    // Joins the first two columns, text and date, of each row in display order. Every row must
    // have items in both columns.
    QStringList gridRows() const
    {
        QStringList rows;
        for (int r = 0; r < window->StringGrid1->rowCount(); ++r)
            rows << window->StringGrid1->item(r, 0)->text() + QLatin1Char(' ')
                        + window->StringGrid1->item(r, 1)->text();
        return rows;
    }
    // Reads the file again on each call, so comparing it with the same list as gridRows() shows
    // that the save has happened, with the same order and content.
    static QStringList fileRows()
    {
        QStringList rows;
        for (const TReminderRec& r : ReadDataFile())
            rows << shown(r.ReminderText.view(), r.StartDate.view());
        return rows;
    }

    // As from a mouse: QTest's double-click on a widget brings no press before it.
    static void doubleClick(QWidget* target, QPoint at)
    {
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    }
    void doubleClickRow(int r)
    {
        // Rows are counted from 1 here, as in SelectRow(), while the table's items count from 0.
        // The item's rectangle is in viewport coordinates, so the clicks go to the viewport.
        QTableWidgetItem* item = window->StringGrid1->item(r - 1, 0);
        doubleClick(window->StringGrid1->viewport(), window->StringGrid1->visualItemRect(item).center());
    }
    // The title row is a header widget with a viewport of its own, so a click on the grid's
    // viewport would not reach it. The point is a fixed one near the header's top left corner.
    void doubleClickTitleRow() { doubleClick(window->StringGrid1->horizontalHeader()->viewport(), {50, 5}); }

    // Reads which slot the edit form was opened for, and what it shows, then cancels.
    static Step lookAtEditForm(QString& recNo, QString& text)
    {
        // The step keeps references to both strings and fills them when the form is shown, so they
        // must outlive the ScriptedUser that plays it.
        return [&recNo, &text](QDialog& form) {
            ASSERT_EQ(form.objectName(), QStringLiteral("FormEdit"));
            recNo = form.findChild<QLabel*>(QStringLiteral("lblRecNo"))->text();
            text = Unit4::FormEdit->txtReminderText->text();
            press("btnCancel")(form);
        };
    }

    static QList<Gui::ShownBox> boxes() { return Gui::MessageBoxScript::shown(); }

    TfrmGrid* window = nullptr;   // the open window, owned by window_
};

TEST_F(MainWindowCommandsTest, AddAtCapacityShowsTheMessageAndChangesNothing)
{
    std::vector<TReminderRec> full;
    // Fills the table exactly to MaxReminders, so the next add is the first one that has no slot.
    for (int i = 1; i <= Common::MaxReminders; ++i)
        full.push_back(rec(("Reminder " + std::to_string(i)).c_str()));
    open(full);
    const std::string before = ReadFile(Common::DataFileName);
    window->SelectRow(5);
    // CurRec differs from the selected row on purpose. Were both 5, a refused add that set CurRec
    // from the selection would go unnoticed.
    Common::CurRec = 7;

    ScriptedUser user({});   // any form shown fails the test
    window->btnAddRem->click();

    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].kind, Gui::BoxKind::Message);
    EXPECT_EQ(boxes()[0].text, Gui::FromRecord(Common::TableFullMessage));
    EXPECT_EQ(Common::RecCount, Common::MaxReminders);
    EXPECT_EQ(Common::CurRec, 7);
    EXPECT_EQ(window->RowCount(), Common::MaxReminders);
    EXPECT_EQ(window->CurrentRow(), 5);
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
}

TEST_F(MainWindowCommandsTest, AddKeepsTheNewReminderOnlyWhenAddedNow)
{
    open({rec("First"), rec("Second")});
    // The rows expected as long as nothing is added. The cases share one window and one file, so
    // the two that add nothing come first and the one that adds comes last. Its date, 01/15/2025,
    // is the form's own default, since the step types only the text.
    const QStringList two = {"First 06/01/2025", "Second 06/01/2025"};

    struct Case {
        const char* name;
        Step user;
        QStringList rows;
    };
    const Case cases[] = {
        {"Cancel", press("btnCancel"), two},
        {"close box", [](QDialog& form) { form.close(); }, two},
        {"Add it now",
         [](QDialog& form) {
             Unit5::FormAdd->txtReminderText->setText(QStringLiteral("Third"));
             press("btnAddRec")(form);
         },
         two + QStringList{"Third 01/15/2025"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new script for each case, so shownForms lists just the form of this click.
        ScriptedUser user({c.user});
        window->btnAddRem->click();
        EXPECT_EQ(user.shownForms, QStringList{"FormAdd"});
        EXPECT_EQ(gridRows(), c.rows);
        EXPECT_EQ(fileRows(), c.rows);
        EXPECT_EQ(Common::RecCount, c.rows.size());
        EXPECT_TRUE(boxes().isEmpty());
    }
}

TEST_F(MainWindowCommandsTest, AddedWithTheDefaultsTheReminderNeverRunsOut)
{
    open({rec("Stored")});
    {
        // The form is accepted as it comes up, with nothing typed, so the saved record shows the
        // form's defaults. The block ends this script before the one for the check run is set up.
        ScriptedUser user({press("btnAddRec")});
        window->btnAddRem->click();
    }
    const auto saved = ReadDataFile();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].EndDate.str(), "12/31/2029");   // a stored end date stays
    EXPECT_EQ(saved[1].EndDate.str(), "12/31/9999");

    // Years later the new one is still shown as due; only the stored one has run out.
    Common::SetTodayForTesting(Common::MakeDate(2030, 1, 2));
    Gui::MessageBoxScript::clear();
    QString shownText;
    // The script has a single step, so the new reminder is the one form expected. The stored
    // reminder brings up a confirmation box instead, which is checked below.
    ScriptedUser user({[&shownText](QDialog& form) {
        shownText = Unit3::Form3->Edit2->text();
        press("btnIgn")(form);
    }});
    window->btnCheckRems->click();
    EXPECT_EQ(shownText, QStringLiteral("Enter new text here"));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].kind, Gui::BoxKind::Confirmation);
    EXPECT_TRUE(boxes()[0].text.contains(QLatin1String("Stored"))) << boxes()[0].text.toStdString();
}

TEST_F(MainWindowCommandsTest, AddToAnEmptyListWithoutAFileLeavesNoneBehind)
{
    // No file is written first, so the window starts without one. Cancelling the form must not
    // create an empty file as a side effect.
    openWindow();
    ScriptedUser user({press("btnCancel")});
    window->btnAddRem->click();
    EXPECT_EQ(Common::RecCount, 0);
    EXPECT_EQ(window->RowCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(Common::DataFileName));
}

TEST_F(MainWindowCommandsTest, EditStoresSavesAndKeepsTheRowSelected)
{
    open({rec("First"), rec("Second"), rec("Third")});
    window->SelectRow(2);
    ScriptedUser user({[](QDialog& form) {
        Unit4::FormEdit->txtReminderText->setText(QStringLiteral("Changed"));
        press("btnSaveRec")(form);
    }});
    // Clicking runs the whole edit: the form opens for row 2, the script types and saves, and the
    // click returns once the list and the file are updated.
    window->btnEdit->click();

    const QStringList rows = {"First 06/01/2025", "Changed 06/01/2025", "Third 06/01/2025"};
    EXPECT_EQ(gridRows(), rows);
    EXPECT_EQ(fileRows(), rows);
    EXPECT_EQ(window->CurrentRow(), 2);
    EXPECT_EQ(Common::CurRec, 2);
}

TEST_F(MainWindowCommandsTest, EditCancelledStoresNothing)
{
    open({rec("First"), rec("Second")});
    // The whole file is kept as bytes, so a rewrite that changed any detail would show, not just
    // one that changed text or date.
    const std::string before = ReadFile(Common::DataFileName);
    ScriptedUser user({[](QDialog& form) {
        Unit4::FormEdit->txtReminderText->setText(QStringLiteral("Changed"));
        press("btnCancel")(form);
    }});
    // No row was selected by the test, so this edits the one selected on opening, the first.
    window->btnEdit->click();
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
    EXPECT_EQ(Common::Reminders[1].ReminderText.view(), "First");
    // The hidden form is refilled from the unchanged reminder.
    EXPECT_EQ(Unit4::FormEdit->txtReminderText->text(), QStringLiteral("First"));
}

// Whatever the form held from an earlier use (here: the outcome of a save), its close box
// stores nothing, from the main window as from the check run's dialog.
TEST_F(MainWindowCommandsTest, EditFormCloseBoxStoresNothing)
{
    // Something is typed before closing, for otherwise a close box that stored the form would
    // leave the same data and the test could not tell.
    const auto typeAndClose = [](QDialog& form) {
        ASSERT_EQ(form.objectName(), QStringLiteral("FormEdit"));
        Unit4::FormEdit->txtReminderText->setText(QStringLiteral("Typed, then closed"));
        form.close();
    };
    struct Case {
        const char* way;
        std::function<void(TfrmGrid&)> edit;
    };
    // The second way takes three steps: the check run shows "Due", its edit button opens the edit
    // form, which is closed, and the run's dialog is then left with its stop button.
    const Case cases[] = {
        {"main window",
         [&](TfrmGrid& w) {
             ScriptedUser user({typeAndClose});
             w.btnEdit->click();
         }},
        {"current-reminder dialog",
         [&](TfrmGrid& w) {
             ScriptedUser user({press("btnEdit"), typeAndClose, press("btnStop")});
             w.btnCheckRems->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // "Due" is a weekly reminder starting today, so the check run has a form to show for it.
        // "Other" starts later and stays out of the way.
        open({rec("Due", "01/15/2025", Common::frWeekly), rec("Other")});
        {
            ScriptedUser user({press("btnSaveRec")});   // a first use that stores
            window->btnEdit->click();
        }
        // Read after the first save, so the comparison covers the closed form alone. Each case
        // starts with a new file and window, so that earlier save happens in both.
        const std::string before = ReadFile(Common::DataFileName);
        c.edit(*window);
        EXPECT_EQ(gridRows(), QStringList({"Due 01/15/2025", "Other 06/01/2025"}));
        EXPECT_EQ(ReadFile(Common::DataFileName), before);
        EXPECT_TRUE(boxes().isEmpty());
    }
}

// A file may hold records marked deleted (written elsewhere, or damaged). The list leaves
// them out, and every command acts on the reminder of the row, not on the slot of that number.
TEST_F(MainWindowCommandsTest, CommandsActOnTheRowsReminderWhenTheFileHoldsDeletedRecords)
{
    // Calls MakeRecord directly, because rec() has no parameter for the deleted mark.
    auto hidden = [](const char* text) { return MakeRecord({.text = text, .deleted = 1}); };
    // The slots are A 1, Hidden 1 in 2, B 3, Hidden 2 in 4 and C 5, while the rows are A 1, B 2
    // and C 3. Row 2 therefore means slot 3, and a command that took the row number for the slot
    // would hit "Hidden 1".
    const std::vector<TReminderRec> file = {rec("A"), hidden("Hidden 1"), rec("B", "01/15/2025", Common::frWeekly),
                                            hidden("Hidden 2"), rec("C")};
    struct Case {
        const char* command;
        std::function<void()> give;
        QStringList rows;   // the list afterwards, and the file, which keeps no marked record
        int selected;
    };
    // After a delete the selection keeps its row number: with B gone, row 2 is C, and with A gone,
    // row 1 is B. Acknowledging the weekly B moves it from 01/15/2025 to 01/22/2025. The check run
    // reaches B as the one reminder due today and leaves the first row selected.
    const Case cases[] = {
        {"edit",
         [this] {
             window->SelectRow(2);
             // The text is checked before it is replaced, which proves that the form was opened
             // for B and not for the record in slot 2.
             ScriptedUser user({[](QDialog& form) {
                 EXPECT_EQ(Unit4::FormEdit->txtReminderText->text(), QStringLiteral("B"));
                 Unit4::FormEdit->txtReminderText->setText(QStringLiteral("B changed"));
                 press("btnSaveRec")(form);
             }});
             window->btnEdit->click();
         },
         {"A 06/01/2025", "B changed 01/15/2025", "C 06/01/2025"}, 2},
        {"double-click",
         [this] {
             // No row is selected first. The double-click itself has to pick row 3, whose reminder
             // sat in slot 5 of the file.
             ScriptedUser user({[](QDialog& form) {
                 Unit4::FormEdit->txtReminderText->setText(QStringLiteral("C changed"));
                 press("btnSaveRec")(form);
             }});
             doubleClickRow(3);
         },
         {"A 06/01/2025", "B 01/15/2025", "C changed 06/01/2025"}, 3},
        {"delete",
         [this] {
             window->SelectRow(2);
             ScriptedUser user({[](QDialog& form) {
                 EXPECT_EQ(Unit2::Form2->txtReminderText->text(), QStringLiteral("B"));
                 press("btnDelRec")(form);
             }});
             window->btnDeleteRem->click();
         },
         {"A 06/01/2025", "C 06/01/2025"}, 2},
        {"delete the first row",
         [this] {
             window->SelectRow(1);
             ScriptedUser user({press("btnDelRec")});
             window->btnDeleteRem->click();
         },
         {"B 01/15/2025", "C 06/01/2025"}, 1},
        {"acknowledge",
         [this] {
             window->SelectRow(2);
             window->btnAck->click();
         },
         {"A 06/01/2025", "B 01/22/2025", "C 06/01/2025"}, 2},
        {"check run",
         [this] {
             ScriptedUser user({press("btnAck")});
             window->btnCheckRems->click();
         },
         {"A 06/01/2025", "B 01/22/2025", "C 06/01/2025"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Every case gets the file with its marked records again, since a save by the case before
        // has dropped them.
        open(file);
        ASSERT_EQ(gridRows(), QStringList({"A 06/01/2025", "B 01/15/2025", "C 06/01/2025"}));
        c.give();
        EXPECT_EQ(gridRows(), c.rows);
        // The expected list has no hidden text, so this also shows that the command's save left
        // the marked records out of the file.
        EXPECT_EQ(fileRows(), c.rows);
        EXPECT_EQ(window->CurrentRow(), c.selected);
        EXPECT_TRUE(boxes().isEmpty());
    }
}

TEST_F(MainWindowCommandsTest, DoubleClickEditsTheRowClickedAndTheTitleRowTheSelectedOne)
{
    open({rec("First"), rec("Second"), rec("Third")});
    QString recNo, text;

    {
        // The script lives in its own block, so it ends before the next one is set up for the
        // title row.
        ScriptedUser user({lookAtEditForm(recNo, text)});
        doubleClickRow(3);
    }
    EXPECT_EQ(recNo, QStringLiteral("3"));
    EXPECT_EQ(text, QStringLiteral("Third"));

    // The double-click before went to row 3. Selecting row 2 makes sure that the title row follows
    // the current selection and not the row clicked last.
    window->SelectRow(2);
    {
        ScriptedUser user({lookAtEditForm(recNo, text)});
        doubleClickTitleRow();
    }
    EXPECT_EQ(recNo, QStringLiteral("2"));
    EXPECT_EQ(text, QStringLiteral("Second"));
}

TEST_F(MainWindowCommandsTest, DeleteRemovesTheRowAndReselects)
{
    struct Case {
        const char* name;
        int row;
        Step user;
        QStringList rows;
        int selected;
    };
    // After a delete the selection keeps its number and so shows the reminder that moved up. Only
    // when the last row goes is there none below: row 3 of 3 becomes row 2 of 2. Cancel and the
    // close box leave rows and selection as they were.
    const Case cases[] = {
        {"last row", 3, press("btnDelRec"), {"A 06/01/2025", "B 06/01/2025"}, 2},
        {"first row", 1, press("btnDelRec"), {"B 06/01/2025", "C 06/01/2025"}, 1},
        {"middle row", 2, press("btnDelRec"), {"A 06/01/2025", "C 06/01/2025"}, 2},
        {"Cancel", 3, press("btnCancel"), {"A 06/01/2025", "B 06/01/2025", "C 06/01/2025"}, 3},
        {"close box", 2, [](QDialog& form) { form.close(); }, {"A 06/01/2025", "B 06/01/2025", "C 06/01/2025"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({rec("A"), rec("B"), rec("C")});
        Common::DelResult = Common::drDelete;   // left from an earlier use; the command clears it first
        // Selected after open(), because opening builds a new window with a selection of its own.
        window->SelectRow(c.row);
        ScriptedUser user({c.user});
        window->btnDeleteRem->click();
        EXPECT_EQ(gridRows(), c.rows);
        EXPECT_EQ(fileRows(), c.rows);
        EXPECT_EQ(window->CurrentRow(), c.selected);
        // RecCount is checked along with the rows, because a record merely marked deleted would be
        // missing from the grid and still take up a slot.
        EXPECT_EQ(Common::RecCount, c.rows.size());
    }
}

TEST_F(MainWindowCommandsTest, DeletingTheOnlyReminderEmptiesListAndFile)
{
    open({rec("Only")});
    ScriptedUser user({press("btnDelRec")});
    window->btnDeleteRem->click();
    EXPECT_EQ(window->RowCount(), 0);
    EXPECT_EQ(window->NoItems->text(), QStringLiteral("0 reminders"));
    // The file is expected to hold no bytes at all, neither the old record nor one marked deleted.
    EXPECT_EQ(ReadFile(Common::DataFileName), std::string());
}

TEST_F(MainWindowCommandsTest, AcknowledgeMovesOnOrFinishesWithoutAsking)
{
    struct Case {
        const char* name;
        int row;
        QStringList rows;
        int selected;
    };
    // B is the one-time or the weekly reminder under test, in the row acknowledged.
    const Case cases[] = {
        {"one-time in the last row", 3, {"A 06/01/2025", "C 06/01/2025"}, 2},
        {"one-time in a middle row", 2, {"A 06/01/2025", "C 06/01/2025"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TReminderRec> records = {rec("A"), rec("C")};
        // Puts B where the row under test is. Row 3 inserts at the end and gives A, C, B; row 2
        // gives A, B, C.
        records.insert(records.begin() + (c.row - 1), rec("B"));
        open(records);
        window->SelectRow(c.row);
        // With no steps, the script makes any form a failure. Together with the check for no boxes
        // this covers the "without asking" part.
        ScriptedUser user({});
        window->btnAck->click();
        EXPECT_EQ(gridRows(), c.rows);
        EXPECT_EQ(fileRows(), c.rows);
        EXPECT_EQ(window->CurrentRow(), c.selected);
        EXPECT_TRUE(boxes().isEmpty());

        // Right afterwards a double-click edits the reminder that row shows.
        QString recNo, text;
        ScriptedUser editor({lookAtEditForm(recNo, text)});
        // Row and slot must agree again at once. If the double-click still used the numbering from
        // before the acknowledge, it would open another reminder or none.
        doubleClickRow(c.selected);
        EXPECT_EQ(recNo, QString::number(c.selected));
        EXPECT_EQ(text, QStringLiteral("C"));
    }
}

TEST_F(MainWindowCommandsTest, AcknowledgeOfARepeatingReminderKeepsItsRowWithTheNewDate)
{
    // The weekly reminder stands between two others, so a changed position would show as well as a
    // wrong date. Seven days after 01/15/2025 is 01/22/2025.
    open({rec("A"), rec("Weekly", "01/15/2025", Common::frWeekly), rec("C")});
    window->SelectRow(2);
    window->btnAck->click();
    const QStringList rows = {"A 06/01/2025", "Weekly 01/22/2025", "C 06/01/2025"};
    EXPECT_EQ(gridRows(), rows);
    EXPECT_EQ(fileRows(), rows);
    EXPECT_EQ(window->CurrentRow(), 2);
}

TEST_F(MainWindowCommandsTest, AcknowledgePausesTheButtonUntilTheNextTick)
{
    // Both reminders repeat daily, so neither is used up by the two acknowledges below and the
    // button has something to act on each time.
    open({rec("A", "01/15/2025", Common::frDaily), rec("B", "01/15/2025", Common::frDaily)});
    QPushButton* ack = window->btnAck;
    QTimer* timer = window->Timer1;
    EXPECT_EQ(ack->text(), QStringLiteral("Ac&knowledge"));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);

    // The first tick drops the design caption and its access key for good.
    window->Timer1Timer();
    EXPECT_EQ(ack->text(), QStringLiteral("Acknowledge"));
    EXPECT_TRUE(ack->isEnabled());

    // The first acknowledge starts a pause of the new length, counted from the click.
    ack->click();
    EXPECT_EQ(ack->text(), QStringLiteral("Pausing..."));
    EXPECT_FALSE(ack->isEnabled());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), Unit1::AckPauseMs);
    const int firstPause = timer->remainingTime();
    // Read just after the click, the remaining time should be close to the full pause. Half of it
    // is a wide margin for a slow machine, and still shows that the countdown began at the click.
    EXPECT_GT(firstPause, Unit1::AckPauseMs / 2);

    // A later one, once a tick has given the button back, leaves the running pause alone: what
    // remains of it keeps going down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return timer->remainingTime() < firstPause - 100; }, 5000));
    // This gives the button back early while the timer itself counts on, so the second click falls
    // inside the first pause.
    window->Timer1Timer();
    ack->click();
    EXPECT_EQ(ack->text(), QStringLiteral("Pausing..."));
    EXPECT_FALSE(ack->isEnabled());
    EXPECT_TRUE(timer->isActive());
    EXPECT_LT(timer->remainingTime(), firstPause - 100) << "the second acknowledge restarted the pause";

    // The real timer gives the button back; a short interval stands in for two seconds.
    timer->setInterval(20);
    EXPECT_TRUE(QTest::qWaitFor([ack] { return ack->isEnabled(); }, 2000));
    EXPECT_EQ(ack->text(), QStringLiteral("Acknowledge"));
}

TEST_F(MainWindowCommandsTest, TicksGoOnWhileAModalFormIsOpen)
{
    open({rec("A", "01/15/2025", Common::frDaily)});
    // The acknowledge has to come first, since it disables the button that the tick is to give
    // back while the form is open.
    window->btnAck->click();
    ASSERT_FALSE(window->btnAck->isEnabled());
    window->Timer1->setInterval(20);

    bool enabledMeanwhile = false;
    ScriptedUser user({[this, &enabledMeanwhile](QDialog& form) {
        // qWaitFor runs the event loop inside the modal form, so the timer can fire there. The
        // result goes into a flag and the form is cancelled either way, so a missing tick fails
        // the test and does not leave the form open.
        enabledMeanwhile = QTest::qWaitFor([this] { return window->btnAck->isEnabled(); }, 2000);
        press("btnCancel")(form);
    }});
    window->btnEdit->click();
    EXPECT_TRUE(enabledMeanwhile);
}

TEST_F(MainWindowCommandsTest, CheckRunSavesReloadsAndKeepsRowsOnSlots)
{
    // Today is 01/15/2025: "Expired" ended on 01/10, "Due" is a one-time reminder due today.
    open({rec("Expired", "01/01/2025", Common::frOneTime, "01/10/2025"), rec("Later"),
          rec("Due", "01/15/2025"), rec("Last")});
    // Must be set before the run: the box for "Expired" asks whether to delete it, and Yes is the
    // answer that removes it.
    Gui::MessageBoxScript::answerYesNo(true);
    {
        ScriptedUser user({press("btnAck")});
        window->btnCheckRems->click();
        EXPECT_EQ(user.shownForms, QStringList{"Form3"});
    }
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes()[0].kind, Gui::BoxKind::Confirmation);

    const QStringList rows = {"Later 06/01/2025", "Last 06/01/2025"};
    EXPECT_EQ(gridRows(), rows);
    EXPECT_EQ(fileRows(), rows);
    EXPECT_EQ(Common::RecCount, 2);

    QString recNo, text;
    ScriptedUser user({lookAtEditForm(recNo, text)});
    // Slot 2 held "Later" before the run and holds "Last" now, so a row still tied to the old
    // slots would open the wrong reminder.
    doubleClickRow(2);
    EXPECT_EQ(recNo, QStringLiteral("2"));
    EXPECT_EQ(text, QStringLiteral("Last"));
}

TEST_F(MainWindowCommandsTest, CheckRunEndedByAnErrorStillSavesWhatTheUserChose)
{
    // The run deletes "Expired", then stops on the unreadable date after it.
    open({rec("Expired", "01/01/2025", Common::frOneTime, "01/10/2025"), rec("Broken", "13/45/2025"),
          rec("Last")});
    Gui::MessageBoxScript::answerYesNo(true);
    // No form is expected, since the run stops before it reaches a reminder it could show.
    ScriptedUser user({});
    window->btnCheckRems->click();

    ASSERT_FALSE(boxes().isEmpty());
    // The confirmation for "Expired" comes first, so the error is looked for in the last box.
    EXPECT_EQ(boxes().back().kind, Gui::BoxKind::Error);
    const QStringList rows = {"Broken 13/45/2025", "Last 06/01/2025"};
    EXPECT_EQ(gridRows(), rows);
    EXPECT_EQ(fileRows(), rows);
}

TEST_F(MainWindowCommandsTest, CheckRunWhoseLastSaveFailsLeavesRowsOnSlots)
{
    // The run deletes "Expired" and finishes "Due" (a save that works), then the file turns
    // read-only before the run ends, so the save after the run fails.
    open({rec("Expired", "01/01/2025", Common::frOneTime, "01/10/2025"), rec("Due", "01/15/2025"),
          rec("Also due", "01/15/2025"), rec("Later")});
    Gui::MessageBoxScript::answerYesNo(true);
    {
        // The first step handles "Due", the second "Also due". In the second, the file is locked
        // before the button is pressed, because pressing it lets the run go on to its last save.
        ScriptedUser user({press("btnAck"), [](QDialog& form) {
                               std::filesystem::permissions(Common::DataFileName, std::filesystem::perms::owner_read);
                               press("btnIgn")(form);
                           }});
        window->btnCheckRems->click();
    }
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_EQ(boxes().back().kind, Gui::BoxKind::Error);
    const QStringList rows = {"Also due 01/15/2025", "Later 06/01/2025"};
    EXPECT_EQ(gridRows(), rows);
    EXPECT_EQ(fileRows(), rows);

    QString recNo, text;
    ScriptedUser user({lookAtEditForm(recNo, text)});
    // "Also due" was in slot 3 and is now in slot 1. Opening it from row 1 shows that the rows
    // follow the table as it is in memory, even though the save failed.
    doubleClickRow(1);
    EXPECT_EQ(text, QStringLiteral("Also due"));
    // Makes the file writable again, so that later writes to it are not refused.
    std::filesystem::permissions(Common::DataFileName, std::filesystem::perms::owner_read
                                                           | std::filesystem::perms::owner_write);
}

TEST_F(MainWindowCommandsTest, CheckRunWhoseAcknowledgeCannotBeSavedShowsTheFailureOnce)
{
    open({rec("Weekly", "01/15/2025", Common::frWeekly), rec("Later")});
    const std::string before = ReadFile(Common::DataFileName);
    // Locked before the run, so the very first save, the one for the acknowledge, fails. open()
    // must come earlier, because it writes the file.
    std::filesystem::permissions(Common::DataFileName, std::filesystem::perms::owner_read);
    {
        ScriptedUser user({press("btnAck")});
        window->btnCheckRems->click();
    }
    // Exactly one box: the run ends after the failed acknowledge, and its end must not report the
    // same failure a second time.
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].kind, Gui::BoxKind::Error);
    EXPECT_EQ(boxes()[0].text, QStringLiteral("File access denied"));
    // The date is back at 01/15/2025, not at 01/22/2025, so a new date that could not be saved is
    // not kept in the list either.
    EXPECT_EQ(gridRows(), QStringList({"Weekly 01/15/2025", "Later 06/01/2025"}));
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
    std::filesystem::permissions(Common::DataFileName, std::filesystem::perms::owner_read
                                                           | std::filesystem::perms::owner_write);
}

TEST_F(MainWindowCommandsTest, NoCurrentRemindersIsSaidAfterTheRun)
{
    // The one reminder starts on 06/01/2025, after today, so the run finds nothing to show and no
    // script is needed.
    open({rec("Later")});
    window->btnCheckRems->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].kind, Gui::BoxKind::Information);
    EXPECT_EQ(boxes()[0].text, QLatin1String(Common::NoCurrentRemindersMessage));
}

TEST_F(MainWindowCommandsTest, SortsReorderListAndFile)
{
    // The buttons a case clicks, in order, so that a case can put one sort on top of another.
    enum Button { Date, Text };
    struct Case {
        const char* name;
        std::vector<TReminderRec> records;
        std::vector<Button> buttons;
        QStringList rows;
    };
    // As text, "01/01/2024" would come before "12/31/2023", and "1/5/2025" after "03/01/2025"; as
    // dates both go the other way. By character code "Item 10" precedes "Item 9", since 1 is less
    // than 9, and capitals precede small letters. In the last sort of two, the dates give Bills
    // 02/01, Alpha 04/01, Bills 05/01, and the text sort then moves Alpha to the front and keeps
    // both Bills in date order. That works only if each sort leaves equal keys in their order.
    const Case cases[] = {
        {"dates as dates, not as text",
         {rec("New year", "01/01/2024"), rec("Old year", "12/31/2023")},
         {Date},
         {"Old year 12/31/2023", "New year 01/01/2024"}},
        {"equal dates keep their order",
         {rec("First", "03/01/2025"), rec("Second", "03/01/2025"), rec("Early", "1/5/2025")},
         {Date},
         {"Early 1/5/2025", "First 03/01/2025", "Second 03/01/2025"}},
        {"text by character code",
         {rec("apple"), rec("Zebra"), rec("Item 9"), rec("Item 10")},
         {Text},
         {"Item 10 06/01/2025", "Item 9 06/01/2025", "Zebra 06/01/2025", "apple 06/01/2025"}},
        {"equal texts keep their order",
         {rec("Same", "03/01/2025"), rec("Same", "01/01/2025"), rec("Other")},
         {Text},
         {"Other 06/01/2025", "Same 03/01/2025", "Same 01/01/2025"}},
        {"date then text: equal texts in date order",
         {rec("Bills", "05/01/2025"), rec("Alpha", "04/01/2025"), rec("Bills", "02/01/2025")},
         {Date, Text},
         {"Alpha 04/01/2025", "Bills 02/01/2025", "Bills 05/01/2025"}},
        {"empty list", {}, {Date, Text}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.records);
        // Each click sorts what the one before has left, so the second sort in a case starts from
        // the rows in date order.
        for (Button b : c.buttons)
            (b == Date ? window->btnSortbyDate : window->btnSortByText)->click();
        EXPECT_EQ(gridRows(), c.rows);
        EXPECT_EQ(fileRows(), c.rows);
        EXPECT_TRUE(boxes().isEmpty());
    }
}

TEST_F(MainWindowCommandsTest, UnreadableDateStopsTheDateSortOnlyWithNothingChanged)
{
    // February has no 30th, so "Alpha" has no usable date. The two good dates stand in the wrong
    // order around it, so even a partly done sort would change the list.
    open({rec("Charlie", "03/01/2025"), rec("Alpha", "02/30/2025"), rec("Bravo", "01/01/2025")});
    const std::string before = ReadFile(Common::DataFileName);
    const QStringList unsorted = gridRows();
    window->SelectRow(3);

    window->btnSortbyDate->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].kind, Gui::BoxKind::Error);
    EXPECT_EQ(boxes()[0].text, Gui::FromRecord(Common::InvalidDateMessage("02/30/2025")));
    EXPECT_EQ(gridRows(), unsorted);
    EXPECT_EQ(window->CurrentRow(), 3);
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
    // The grid alone could be out of date, so the table in memory is checked too: slot 3 still
    // holds the reminder it held before.
    EXPECT_EQ(Common::Reminders[3].ReminderText.view(), "Bravo");

    Gui::MessageBoxScript::clear();
    // Sorting by text does not need the dates, so the same unreadable one is no obstacle and is
    // written back as it stands.
    window->btnSortByText->click();
    const QStringList rows = {"Alpha 02/30/2025", "Bravo 01/01/2025", "Charlie 03/01/2025"};
    EXPECT_EQ(gridRows(), rows);
    EXPECT_EQ(fileRows(), rows);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(MainWindowCommandsTest, EmptyListLeavesEditDeleteAndAcknowledgeWithNothingToDo)
{
    struct Case {
        const char* name;
        std::vector<TReminderRec> file;   // empty: no data file at all
        bool deleteFirst;
    };
    const Case cases[] = {
        {"no data file", {}, false},
        {"after deleting the only reminder", {rec("Only")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before, or its save, has left, so that the first case really
        // starts without a file. Removing a file that does not exist is no error.
        std::filesystem::remove(Common::DataFileName);
        if (c.file.empty())
            openWindow();
        else
            open(c.file);
        if (c.deleteFirst) {
            ScriptedUser user({press("btnDelRec")});
            window->btnDeleteRem->click();
        }
        // Read after the optional delete, so it records the state the commands start from: no file
        // in the first case, an empty one in the second.
        const bool hadFile = std::filesystem::exists(Common::DataFileName);
        // One tick replaces the design caption, so the caption check below can tell an untouched
        // button from one that an acknowledge has set to "Pausing...".
        window->Timer1Timer();

        ScriptedUser user({});   // any form shown fails the test
        window->btnEdit->click();
        // On the title row a double-click means the selected reminder, and with an empty list
        // there is none, so it must open nothing.
        doubleClickTitleRow();
        window->btnDeleteRem->click();
        window->btnAck->click();

        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_EQ(Common::RecCount, 0);
        EXPECT_EQ(window->btnAck->text(), QStringLiteral("Acknowledge"));
        // Commands with nothing to do must not save either: a save would create the file in the
        // first case.
        EXPECT_EQ(std::filesystem::exists(Common::DataFileName), hadFile);
        if (hadFile) {
            EXPECT_EQ(ReadFile(Common::DataFileName), std::string());
        }
    }
}

TEST_F(MainWindowCommandsTest, FailedSaveLeavesTableListAndFileAlike)
{
    struct Case {
        const char* name;
        std::function<void(TfrmGrid&)> command;
    };
    // Each command changes row 2 in another way: a delete, a one-time reminder that would be
    // finished and removed, and a new text. All three have to be taken back when the save fails.
    const Case cases[] = {
        {"delete",
         [](TfrmGrid& w) {
             ScriptedUser user({press("btnDelRec")});
             w.btnDeleteRem->click();
         }},
        {"acknowledge", [](TfrmGrid& w) { w.btnAck->click(); }},
        {"edit",
         [](TfrmGrid& w) {
             ScriptedUser user({[](QDialog& form) {
                 Unit4::FormEdit->txtReminderText->setText(QStringLiteral("Changed"));
                 press("btnSaveRec")(form);
             }});
             w.btnEdit->click();
         }},
    };
    const QStringList rows = {"A 06/01/2025", "B 06/01/2025", "C 06/01/2025"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({rec("A"), rec("B"), rec("C")});
        window->SelectRow(2);
        // Locked after open(), which has to write the file first, so the command's own save is the
        // first to fail.
        std::filesystem::permissions(Common::DataFileName, std::filesystem::perms::owner_read);
        c.command(*window);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes()[0].kind, Gui::BoxKind::Error);
        EXPECT_EQ(gridRows(), rows);
        // Looks at the slot itself, because the grid could show the old rows while the record in
        // memory was still marked deleted.
        EXPECT_FALSE(Common::Reminders[2].isDeleted());

        // Once the file can be written again, the next save writes what the list shows.
        std::filesystem::permissions(Common::DataFileName, std::filesystem::perms::owner_read
                                                               | std::filesystem::perms::owner_write);
        // The sort serves as a plain save here: A, B, C are already in text order, so it changes
        // nothing by itself. Any part of the failed command left in memory would now reach the
        // file and break the comparison.
        window->btnSortByText->click();
        EXPECT_EQ(fileRows(), rows);
    }
}

TEST_F(MainWindowCommandsTest, AboutShowsOneBoxWithoutWaiting)
{
    open({rec("A")});
    ScriptedUser user({});   // not shown modally
    // The second click is possible because the first returns at once; a modal box would hold it
    // until closed.
    window->btnAbout->click();
    window->btnAbout->click();
    int visible = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        visible += w->objectName() == QStringLiteral("AboutBox") && w->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 1);
    ASSERT_NE(About::AboutBox, nullptr);
    EXPECT_FALSE(About::AboutBox->isModal());
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(MainWindowCommandsTest, PrintErrorsReachTheErrorBox)
{
    open({rec("Broken", "02/30/2025")});
    // Answers the print dialog in advance with a PDF file as the target, so neither the dialog nor
    // a printer is needed.
    Gui::SetPrintDialogAnswerForTesting(Gui::PrintDialogAnswer::ToPdf(QStringLiteral("listing.pdf")));
    window->btnPrintRems->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].kind, Gui::BoxKind::Error);
    // The message is the same as for the date sort, naming the date that could not be read, so the
    // error from printing reaches the user unchanged.
    EXPECT_EQ(boxes()[0].text, Gui::FromRecord(Common::InvalidDateMessage("02/30/2025")));
}

TEST_F(MainWindowCommandsTest, ExitClosesTheWindow)
{
    open({rec("A")});
    window->btnExit->click();
    // The window is only expected to be hidden. The object still exists, held by window_, so it
    // can be asked after the click.
    EXPECT_FALSE(window->isVisible());
}

} // namespace
