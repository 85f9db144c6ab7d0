// SPDX-License-Identifier: GPL-3.0-or-later
// The list's context menu: export and import through the real window, the file dialogs
// answered by the test, the results read off the boxes, the grid and the files.

#include "MainWindowTestSupport.h"

#include "Unit1/CalendarMenu.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QContextMenuEvent>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace TestSupport;
using Common::TReminderRec;

namespace {

// Stands in for the file dialog: the chooser set here notes each question and returns answer_. A
// test opens the window on its records, sets answer_, triggers a menu action by name, and then
// reads the boxes, the grid and the data file.
class CalendarMenuTest : public MainWindowTestBase {
protected:
    void SetUp() override
    {
        MainWindowTestBase::SetUp();
        // The chooser is held outside the fixture and captures this, so it must be taken away
        // again in TearDown before the fixture is destroyed.
        Unit1::SetCalendarFileChooserForTesting([this](bool save) {
            asked_.push_back(save);
            return answer_;
        });
    }
    void TearDown() override
    {
        Unit1::SetCalendarFileChooserForTesting(nullptr);
        MainWindowTestBase::TearDown();
    }

    // The data file is written before the window is made, since the window loads it when it opens.
    // Boxes recorded up to then are dropped, so onlyBox counts just those that the test's own
    // actions bring up.
    void open(const std::vector<TReminderRec>& records)
    {
        WriteDataFile(records);
        window = &CreateAndShow();
        ASSERT_EQ(window->RowCount(), int(records.size()));
        Gui::MessageBoxScript::clear();
    }

    QMenu* menu() const { return window->findChild<QMenu*>(QStringLiteral("PopupMenu1")); }

    // Takes the action's object name, not its text, and it must be one that the window has. The
    // trigger runs the command to its end before it returns, so a test can look at the results on
    // the next line.
    void choose(const char* name)
    {
        window->findChild<QAction*>(QLatin1String(name))->trigger();
    }

    // One string per row with the text and the date, in the order of the grid: "Keep me
    // 01/15/2025". The order matters to the import tests, where new reminders must come after the
    // old ones.
    QStringList gridTexts() const
    {
        QStringList rows;
        for (int r = 0; r < window->StringGrid1->rowCount(); ++r)
            rows << window->StringGrid1->item(r, 0)->text() + QLatin1Char(' ') + window->StringGrid1->item(r, 1)->text();
        return rows;
    }

    // Fails the test when the count isn't exactly one, yet still returns something to read, so the
    // checks that follow don't touch an empty list. The reference may point into the recorded
    // list, so use it before the next clear.
    const Gui::ShownBox& onlyBox() const
    {
        const auto& shown = Gui::MessageBoxScript::shown();
        EXPECT_EQ(shown.size(), 1);
        static const Gui::ShownBox none{Gui::BoxKind::Message, QString()};
        return shown.isEmpty() ? none : shown.front();
    }

    Unit1::TfrmGrid* window = nullptr;
    // The path that the user is said to have picked; an empty one means that the dialog was
    // cancelled.
    QString answer_;
    // One entry for each time a file was asked for: true when it was to save (export), false when
    // it was to open (import). Comparing the whole vector also proves that the question came once.
    std::vector<bool> asked_;
};

TEST_F(CalendarMenuTest, RightClickAndTheMenuKeyOpenTheMenu)
{
    open({MakeRecord({.text = "One"}), MakeRecord({.text = "Two"})});
    ASSERT_NE(menu(), nullptr);
    // Each item with the shortcut the menu shows beside it.
    QStringList items;
    // Separators have no text and no shortcut, so they appear as empty strings in the expected
    // list and their places are checked too.
    for (QAction* a : menu()->actions())
        items << (a->shortcut().isEmpty() ? a->text() : a->text() + QLatin1Char('\t') + a->shortcut().toString());
    EXPECT_EQ(items, (QStringList{"&Undo\tCtrl+Z", "", "&Add a Reminder\tCtrl+N", "&Edit a Reminder\tF2",
                                  "De&lete This Reminder\tDel", "&Print Current Reminders\tCtrl+P", "",
                                  "E&xport to iCalendar…", "&Import from iCalendar…", "",
                                  "S&ync with calendar…", "Sync &now"}));
    // An access key that two items share only moves between them.
    QStringList keys;
    // Takes the letter after the ampersand in lower case, so "De&lete This Reminder" gives "l".
    // Separators have none and are passed over. A letter used twice would make the set smaller
    // than the list.
    for (QAction* a : menu()->actions())
        if (const qsizetype amp = a->text().indexOf(QLatin1Char('&')); amp >= 0)
            keys << a->text().mid(amp + 1, 1).toLower();
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << keys.join(u' ').toStdString();

    // A table gets its mouse events on the viewport, not on the widget around it. The event
    // carries a position within the viewport, while a menu's own position is in screen
    // coordinates, hence the mapping.
    QWidget* viewport = window->StringGrid1->viewport();
    const QPoint at(50, 30);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &click);
    // The menu does not block when it opens, so the event loop is run until it shows.
    ASSERT_TRUE(QTest::qWaitFor([this] { return menu()->isVisible(); }));
    EXPECT_EQ(menu()->pos(), viewport->mapToGlobal(at));
    menu()->close();

    // The menu key comes to the focused grid itself, at no particular place; the menu opens
    // below the current row.
    window->SelectRow(2);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), window->StringGrid1->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(window->StringGrid1, &key);
    ASSERT_TRUE(QTest::qWaitFor([this] { return menu()->isVisible(); }));
    // SelectRow counts from 1 and the model from 0, so row 2 is index 1.
    const QRect row2 = window->StringGrid1->visualRect(window->StringGrid1->model()->index(1, 0));
    EXPECT_EQ(menu()->pos(), viewport->mapToGlobal(row2.bottomLeft()));
    // Opened from the keyboard, its first item that can be chosen is current (nothing to undo yet).
    EXPECT_FALSE(window->mnuUndo->isEnabled());
    // Undo stands first but is disabled, as nothing has changed yet, so the highlight has to pass
    // it and land on Add.
    EXPECT_EQ(menu()->activeAction(), window->mnuAdd);
    menu()->close();
    // Waits until the menu is really closed. Otherwise the next wait for it to be visible could be
    // met by this same opening.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !menu()->isVisible(); }));

    // Shift+F10 opens it as the menu key does, also from a button.
    window->btnExit->setFocus();
    QTest::keyClick(window->btnExit, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return menu()->isVisible(); }));
    // The focus is on a button now, but the menu still opens below the grid's current row.
    EXPECT_EQ(menu()->pos(), viewport->mapToGlobal(row2.bottomLeft()));
    EXPECT_EQ(menu()->activeAction(), window->mnuAdd);
    menu()->close();
}

TEST_F(CalendarMenuTest, ExportWritesEveryReminderAndSaysHowMany)
{
    open({MakeRecord({.text = "Rent", .start = "02/01/2025", .frequency = Common::frMonthly}),
          MakeRecord({.text = "Dentist"})});
    answer_ = QString::fromStdString((dir_.path() / "out.ics").string());
    choose("mnuExportICalendar");

    // The chooser was asked once, and for a file to save.
    EXPECT_EQ(asked_, std::vector<bool>{true});
    EXPECT_EQ(onlyBox().kind, Gui::BoxKind::Information);
    EXPECT_EQ(onlyBox().text, QStringLiteral("Exported 2 reminders to ") + answer_);
    const std::string text = ReadFile(dir_.path() / "out.ics");
    // The category has to follow directly on the title's line, as both are searched for in one
    // string. The monthly frequency becomes the recurrence rule, with the reminder's end as its
    // UNTIL date.
    EXPECT_NE(text.find("SUMMARY:Rent\r\nCATEGORIES:Event Reminder"), std::string::npos) << text;
    EXPECT_NE(text.find("RRULE:FREQ=MONTHLY;UNTIL=20291231"), std::string::npos) << text;
    EXPECT_NE(text.find("SUMMARY:Dentist"), std::string::npos);
}

// The real dialog, as the user fills it in: a name typed without ".ics" gets it.
TEST_F(CalendarMenuTest, TheExportDialogGivesANameWithoutExtensionTheCalendars)
{
    open({MakeRecord({.text = "Dentist"})});
    Unit1::SetCalendarFileChooserForTesting(nullptr);
    const QString typed = QString::fromStdString((dir_.path() / "mine").string());
    // Queued before the action is triggered, because the dialog runs its own event loop inside the
    // trigger and the test would not get another turn. The timer fires in that loop, when the
    // dialog is already up.
    QTimer::singleShot(0, [typed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Both are the names that Qt's own file dialog gives its parts; a native dialog of the
        // platform would not have them.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // The dialog must be closed before the failure is reported. FAIL only leaves this
        // function, and a dialog left open would keep the trigger below from ever returning.
        if (!name || !buttons || !buttons->button(QDialogButtonBox::Save)) {
            dialog->reject();
            FAIL() << "the file dialog lacks a control the test drives";
        }
        name->setText(typed);
        buttons->button(QDialogButtonBox::Save)->click();
        // A click on Save closes the dialog once it accepts the name, so one that is still visible
        // has refused it and is closed here for the same reason.
        if (dialog->isVisible()) {
            dialog->reject();
            FAIL() << "the file dialog did not take the name";
        }
    });
    choose("mnuExportICalendar");
    EXPECT_EQ(onlyBox().text, QStringLiteral("Exported 1 reminder to ") + typed + QStringLiteral(".ics"));
    EXPECT_NE(ReadFile(dir_.path() / "mine.ics").find("SUMMARY:Dentist"), std::string::npos);
    // The extension was added before the file was written, so no file exists under the bare name.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "mine"));
}

TEST_F(CalendarMenuTest, ImportAddsTheEventsRebuildsTheListAndReports)
{
    open({MakeRecord({.text = "Already here"})});
    // One event that the program's rules can hold and one that they can't. A yearly rule becomes
    // the annual frequency, but "the second Tuesday of each month" (BYDAY=2TU) has no counterpart,
    // so that event is kept for its first date only.
    WriteFile("phone.ics",
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
              "BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:19800315\r\nSUMMARY:Anna\r\n"
              "RRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n"
              "BEGIN:VEVENT\r\nUID:2\r\nDTSTART;VALUE=DATE:20250311\r\nSUMMARY:Team lunch\r\n"
              "RRULE:FREQ=MONTHLY;BYDAY=2TU\r\nEND:VEVENT\r\n"
              "END:VCALENDAR\r\n");
    answer_ = QStringLiteral("phone.ics");
    choose("mnuImportICalendar");

    EXPECT_EQ(asked_, std::vector<bool>{false});
    EXPECT_EQ(onlyBox().kind, Gui::BoxKind::Information);
    // An event made one-time is counted among the added as well, which is why 2 added and 1 made
    // one-time come from two events. The line about the lost recurrence stands before the totals.
    EXPECT_EQ(onlyBox().text,
              QStringLiteral("Imported \"Team lunch\" as a one-time reminder on 03/11/2025: no rule holds its "
                             "recurrence FREQ=MONTHLY;BYDAY=2TU\n"
                             "Imported phone.ics: 2 added, 0 updated, 0 unchanged, 1 made one-time, 0 skipped"));
    // The existing reminder stays first and the new ones follow in the order of the calendar, not
    // by date.
    EXPECT_EQ(gridTexts(), (QStringList{QStringLiteral("Already here 01/15/2025"), QStringLiteral("Anna 03/15/1980"),
                                        QStringLiteral("Team lunch 03/11/2025")}));
    const auto records = ReadDataFile();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].Frequency, Common::frAnnually);
    EXPECT_EQ(records[2].Frequency, Common::frOneTime);
}

TEST_F(CalendarMenuTest, ACalendarFileDroppedOntoTheListIsImported)
{
    open({MakeRecord({.text = "Already here"})});
    WriteFile("phone.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
                           "BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:19800315\r\nSUMMARY:Anna\r\n"
                           "RRULE:FREQ=YEARLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    WriteFile("notes.txt", "milk\n");
    QWidget* viewport = window->StringGrid1->viewport();
    // Plays a whole drag from the enter to the release and tells whether the file was taken. As in
    // a real drag, a refused enter means that no drop follows.
    const auto drop = [viewport](const char* file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QDir::current().absoluteFilePath(QLatin1String(file)))});
        const QPointF at(50, 30);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent release(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
        // Lets anything that the drop left in the event queue run before the test looks at the
        // boxes and the grid.
        QCoreApplication::processEvents();
        return release.isAccepted();
    };

    // The refusal must also be silent, so no box may have been recorded after it.
    EXPECT_FALSE(drop("notes.txt")) << "only a calendar file is taken";
    EXPECT_TRUE(Gui::MessageBoxScript::shown().isEmpty());
    EXPECT_TRUE(drop("phone.ics"));
    EXPECT_EQ(onlyBox().kind, Gui::BoxKind::Information);
    // Only the end is compared, as the drop hands over an absolute path and the message may begin
    // with the folder of this particular run.
    EXPECT_TRUE(onlyBox().text.endsWith(QLatin1String("phone.ics: 1 added, 0 updated, 0 unchanged, 0 made one-time, 0 skipped"))) << onlyBox().text.toStdString();
    EXPECT_EQ(gridTexts(), (QStringList{QStringLiteral("Already here 01/15/2025"), QStringLiteral("Anna 03/15/1980")}));
    EXPECT_EQ(ReadDataFile().size(), 2u);
}

TEST_F(CalendarMenuTest, BadFileOrCancelChangesNothing)
{
    open({MakeRecord({.text = "Keep me"})});
    const std::string before = ReadFile(Common::DataFileName);
    // The extension is right but the content isn't a calendar, so the import has to judge by what
    // it reads.
    WriteFile("notes.ics", "Shopping: milk, bread\n");

    answer_ = QStringLiteral("notes.ics");
    choose("mnuImportICalendar");
    EXPECT_EQ(onlyBox().kind, Gui::BoxKind::Warning);
    EXPECT_EQ(onlyBox().text, QStringLiteral("notes.ics is not an iCalendar file"));
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
    EXPECT_EQ(gridTexts(), QStringList{QStringLiteral("Keep me 01/15/2025")});

    Gui::MessageBoxScript::clear();
    // From here the chooser answers as if the user had pressed Cancel. Both commands must then end
    // without a box and without touching the data file.
    answer_.clear();
    choose("mnuImportICalendar");
    choose("mnuExportICalendar");
    EXPECT_TRUE(Gui::MessageBoxScript::shown().isEmpty());
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
}

TEST_F(CalendarMenuTest, CancelWhileALargeFileImportsChangesNothing)
{
    open({MakeRecord({.text = "Keep me"})});
    const std::string before = ReadFile(Common::DataFileName);
    std::string events;
    // As many events as it takes for the import to stop and handle the user's input on the way; a
    // short file would be done before Cancel could be pressed.
    for (int i = 0; i < 300; ++i)
        events += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "\r\nDTSTART;VALUE=DATE:20250704\r\nSUMMARY:New\r\nEND:VEVENT\r\n";
    WriteFile("many.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\n" + events + "END:VCALENDAR\r\n");
    answer_ = QStringLiteral("many.ics");
    // The user presses Cancel as soon as the import lets events through.
    bool cancelled = false;
    // Queued before the import starts, so it fires the first time the import lets events through,
    // when the progress dialog should exist as a child of the window. If it doesn't, the flag
    // stays false and the test fails, where it would otherwise have tested nothing.
    QTimer::singleShot(0, window, [this, &cancelled] {
        if (auto* progress = window->findChild<QProgressDialog*>()) {
            progress->cancel();
            cancelled = true;
        }
    });
    choose("mnuImportICalendar");
    EXPECT_TRUE(cancelled);
    // The user asked for the stop, so there is nothing to tell: no report and no warning.
    EXPECT_TRUE(Gui::MessageBoxScript::shown().isEmpty());
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
    EXPECT_EQ(gridTexts(), QStringList{QStringLiteral("Keep me 01/15/2025")});
}

TEST_F(CalendarMenuTest, TheDataFileIsNoPlaceForACalendar)
{
    open({MakeRecord({.text = "Keep me"})});
    const std::string before = ReadFile(Common::DataFileName);
    // A link with a harmless name that leads to the data file. Comparing names would miss it; the
    // check has to find out which file is really meant.
    std::filesystem::create_symlink(Common::DataFileName, "reminders.ics");
    // An export would overwrite the reminders with a calendar. The import gets the same warning,
    // in place of the one about a file that isn't iCalendar.
    for (const char* action : {"mnuExportICalendar", "mnuImportICalendar"}) {
        SCOPED_TRACE(action);
        // onlyBox counts the boxes since the last clear, so the first round's warning must not
        // remain for the second.
        Gui::MessageBoxScript::clear();
        answer_ = QStringLiteral("reminders.ics");
        choose(action);
        EXPECT_EQ(onlyBox().kind, Gui::BoxKind::Warning);
        EXPECT_EQ(onlyBox().text, QStringLiteral("reminders.ics is Quorvel's data file; choose another file"));
        EXPECT_EQ(ReadFile(Common::DataFileName), before);
        EXPECT_EQ(gridTexts(), QStringList{QStringLiteral("Keep me 01/15/2025")});
    }
}

TEST_F(CalendarMenuTest, FailedSaveShowsTheErrorAndKeepsTheList)
{
    open({MakeRecord({.text = "Keep me"})});
    const std::string before = ReadFile(Common::DataFileName);
    WriteFile("one.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                         "DTSTART;VALUE=DATE:20250704\r\nSUMMARY:New\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // Leaves the owner's right to read and nothing else. The calendar is read and understood as
    // usual, and the import fails only when it comes to saving.
    std::filesystem::permissions(Common::DataFileName, std::filesystem::perms::owner_read);
    answer_ = QStringLiteral("one.ics");
    choose("mnuImportICalendar");
    EXPECT_EQ(onlyBox().kind, Gui::BoxKind::Error);
    EXPECT_EQ(onlyBox().text, QStringLiteral("File access denied"));
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
    EXPECT_EQ(gridTexts(), QStringList{QStringLiteral("Keep me 01/15/2025")});
    // The count in memory must go back along with the file and the grid, or the next successful
    // save would write the event that failed here.
    EXPECT_EQ(Common::RecCount, 1);
}

} // namespace
