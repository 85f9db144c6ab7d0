// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: start-up, the version label, the reminder list and when it reloads.

#include "MainWindowTestSupport.h"
#include "support/ElfFixtures.h"

#include "Common/DataVersion.h"
#include "Common/Errors.h"
#include "Common/Gui/RecordText.h"
#include "Unit1/MainWindow.h"
#include "VInfoF/VersionInfo.h"

#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <QtTest/QTest>

#include <filesystem>
#include <map>
#include <memory>

namespace {

using namespace TestSupport;
using Unit1::TfrmGrid;

// One grid line as its three cell texts. The defaulted comparison lets a test compare a whole list
// in one EXPECT_EQ.
struct Row {
    QString text, date, notes;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument lookup, so a failed list comparison prints the cell texts
// instead of raw bytes.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << '{' << r.text.toStdString() << ", " << r.date.toStdString() << ", " << r.notes.toStdString() << '}';
}

// The default version 3 matches the major version the base fixture sets, so a record made without
// arguments passes the version check on activation. A nonzero deleted value marks the slot as
// deleted.
Common::TReminderRec Rec(const std::string& text, std::uint8_t version = 3, std::uint8_t deleted = 0)
{
    RecordFields fields;
    fields.text = text;
    fields.version = version;
    fields.deleted = deleted;
    return MakeRecord(fields);
}

// Reads what the table widget holds, not the records behind it. item() returns null for a cell
// that was never filled, so each listed row must have all three items, even for empty notes.
std::vector<Row> GridRows(const TfrmGrid& w)
{
    std::vector<Row> rows;
    for (int r = 0; r < w.StringGrid1->rowCount(); ++r)
        rows.push_back({w.StringGrid1->item(r, 0)->text(), w.StringGrid1->item(r, 1)->text(),
                        w.StringGrid1->item(r, 2)->text()});
    return rows;
}

QStringList Titles(const TfrmGrid& w)
{
    QStringList titles;
    for (int c = 0; c < w.StringGrid1->columnCount(); ++c)
        titles << w.StringGrid1->horizontalHeaderItem(c)->text();
    return titles;
}

// Waits until the window is the program's focus window, as a user's click would make it.
void Activate(QWidget& w)
{
    // A failed ASSERT leaves only this helper, not the calling test, so callers check the outcome
    // themselves afterwards.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

class MainWindowTest : public MainWindowTestBase {};

// The version holds either no numbers or exactly four, as the test reads indexes 0 to 3 whenever
// it is not empty.
struct VersionCase {
    const char* name;
    std::vector<std::uint16_t> version;   // empty: a program file without version information
    const char* label;
    int dataVersion;
};

class MainWindowVersion : public MainWindowTest, public ::testing::WithParamInterface<VersionCase> {};

// Writes a small program file with the case's version, reads it into the VInfoF strings and then
// starts the window. For {12, 7, 0, 105} the label takes the first three numbers, "Vers 12.7.0",
// and the data version is the first one, 12.
TEST_P(MainWindowVersion, LabelAndDataVersionComeFromTheProgramFile)
{
    const VersionCase& c = GetParam();
    // The fixture's SetUp has already filled in 3, 0 and 0. Without clearing them the case without
    // version information would show those values instead of "Vers ..".
    for (QString* v : {&VInfoF::VerMajor, &VInfoF::VerMinor, &VInfoF::VerRelease, &VInfoF::VerBuild})
        v->clear();
    if (!c.version.empty()) {
        const VInfoF::VersionBlockValues values{.fileVersion = {c.version[0], c.version[1], c.version[2], c.version[3]}};
        WriteVersionFile("program", BlockBytes(values));
        VInfoF::ReadVersionInfoFrom("program");
    }

    TfrmGrid& w = Create();
    EXPECT_EQ(w.lblVers->text(), c.label);
    EXPECT_EQ(Common::DataVersion, c.dataVersion);
    // The label must have grown with its text, or a long version such as 12.7.0 would be cut.
    EXPECT_GE(w.lblVers->width(), w.lblVers->sizeHint().width());
    // An empty major version cannot be converted to a number: start-up reports it in one error
    // box, the data version is 0, and the label still shows its two dots.
    if (c.version.empty()) {
        ASSERT_EQ(Gui::MessageBoxScript::shown().size(), 1);
        EXPECT_EQ(Gui::MessageBoxScript::shown()[0].kind, Gui::BoxKind::Error);
        EXPECT_EQ(Gui::MessageBoxScript::shown()[0].text, "'' is not a valid integer value");
    } else {
        EXPECT_TRUE(Gui::MessageBoxScript::shown().isEmpty());
        EXPECT_EQ(w.windowTitle(), "Quorvdat.Dat");
    }
}

// The last argument names each case after its name field, so a failure reads as "NoVersionInfo"
// rather than an index. GoogleTest wants these names unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(, MainWindowVersion,
                         ::testing::Values(VersionCase{"Release3", {3, 0, 0, 4}, "Vers 3.0.0", 3},
                                           VersionCase{"ManyDigits", {12, 7, 0, 105}, "Vers 12.7.0", 12},
                                           VersionCase{"NoVersionInfo", {}, "Vers ..", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, StartUpLoadRunsBeforeTheDataVersionIsKnown)
{
    // Record 2 is of another version: start-up accepts it, the first activation does not.
    WriteDataFile({Rec("a"), Rec("b", 1)});
    // The file's bytes before start-up, compared at the end: refusing a record of another version
    // must not rewrite the file.
    const std::string before = ReadFile(Common::DataFileName);
    TfrmGrid& w = Create();
    // Both records are in the table although one has version 1 and the data version is 3 by now:
    // the load ran first, when there was nothing to compare with.
    EXPECT_EQ(Common::RecCount, 2);
    EXPECT_EQ(Common::DataVersion, 3);
    EXPECT_TRUE(Gui::MessageBoxScript::shown().isEmpty());

    // Shown here rather than through CreateAndShow, because the checks above need the state
    // between construction and the first activation.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_FALSE(Gui::MessageBoxScript::shown().isEmpty());
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].kind, Gui::BoxKind::Message);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].text, QString::fromLatin1(Common::WrongVersionMessage));
    EXPECT_EQ(ReadFile(Common::DataFileName), before);
}

struct ListCase {
    const char* name;
    int count;
    const char* label;
};

class MainWindowList : public MainWindowTest, public ::testing::WithParamInterface<ListCase> {};

// Builds the records and the expected rows from the same strings, then lets the window load them
// from the file. This covers the whole path from stored bytes to cell texts.
TEST_P(MainWindowList, FileOfNRecordsListsNRows)
{
    std::vector<Common::TReminderRec> records;
    std::vector<Row> expected;
    for (int i = 1; i <= GetParam().count; ++i) {
        const std::string text = "Reminder " + std::to_string(i);
        // Odd reminders have empty notes and even ones have some, so a list of two or more covers
        // both kinds.
        const std::string notes = i % 2 ? "" : "notes of " + std::to_string(i);
        // Dates are shown exactly as stored, also without a leading zero.
        const std::string date = "1/" + std::to_string(i % 28 + 1) + "/2025";
        // Days stay within 1 to 28: record 1 gives 1/2/2025, record 27 gives 1/28/2025 and record
        // 28 starts again at 1/1/2025.
        records.push_back(MakeRecord({.text = text, .start = date, .notes = notes}));
        expected.push_back({QString::fromStdString(text), QString::fromStdString(date), QString::fromStdString(notes)});
    }
    WriteDataFile(records);

    TfrmGrid& w = CreateAndShow();
    EXPECT_EQ(GridRows(w), expected);
    EXPECT_EQ(w.NoItems->text(), GetParam().label);
    EXPECT_EQ(Titles(w), (QStringList{"Text", "Date", "Notes"}));
    // CurrentRow counts from 1, unlike the table widget's own rows; 0 means that the list is
    // empty.
    EXPECT_EQ(w.CurrentRow(), GetParam().count > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(, MainWindowList,
                         ::testing::Values(ListCase{"EmptyFile", 0, "0 reminders"},
                                           ListCase{"One", 1, "1 reminders"},
                                           ListCase{"Twelve", 12, "12 reminders"},
                                           ListCase{"Full", 1000, "1000 reminders"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing file counts as an empty list, not as an error, and opening the window does not create
// it.
TEST_F(MainWindowTest, FirstStartWithoutDataFile)
{
    TfrmGrid& w = CreateAndShow();
    EXPECT_TRUE(Gui::MessageBoxScript::shown().isEmpty());
    EXPECT_EQ(w.RowCount(), 0);
    EXPECT_EQ(w.NoItems->text(), "0 reminders");
    EXPECT_EQ(Titles(w), (QStringList{"Text", "Date", "Notes"}));
    EXPECT_FALSE(std::filesystem::exists(Common::DataFileName));
}

// Works on the table in memory and calls ShowReminderList directly, so neither the file nor an
// activation plays a part after the first show.
TEST_F(MainWindowTest, DeletedSlotsAreNotListed)
{
    TfrmGrid& w = CreateAndShow();
    FillTable({Rec("one"), Rec("two", 3, 1), Rec("three"),
               Rec("four"), Rec("five")});
    w.ShowReminderList();
    std::vector<QString> texts;
    for (const Row& r : GridRows(w))
        texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<QString>{"one", "three", "four", "five"}));
    EXPECT_EQ(w.NoItems->text(), "4 reminders");

    // Rows of a longer earlier list go, and row 1 is current again.
    w.SelectRow(3);
    // Makes sure the selection really left row 1; otherwise the later check that it returns there
    // would prove nothing.
    EXPECT_EQ(w.CurrentRow(), 3);
    // Slots count from 1, so this is "one". With "two" deleted already, three of the five records
    // remain.
    Common::Reminders[1].Deleted = 1;
    w.ShowReminderList();
    EXPECT_EQ(w.RowCount(), 3);
    EXPECT_EQ(w.CurrentRow(), 1);

    // RecCount bounds the slots, deleted ones included, so the loop goes over the whole table and
    // not just over the listed rows.
    for (int slot = 1; slot <= Common::RecCount; ++slot)
        Common::Reminders[slot].Deleted = 1;
    w.ShowReminderList();
    EXPECT_EQ(w.RowCount(), 0);
    EXPECT_EQ(w.CurrentRow(), 0);
    EXPECT_EQ(w.NoItems->text(), "0 reminders");
}

// Changes the file behind the window's back before each return of the focus. The row count then
// tells whether the window read the file again: 1 means it kept its list, 2 means it reloaded.
TEST_F(MainWindowTest, ActivationReloadsOnlyWhenComingBackFromTheAboutBox)
{
    WriteDataFile({Rec("first")});
    TfrmGrid& w = CreateAndShow();
    ASSERT_EQ(w.RowCount(), 1);
    WriteDataFile({Rec("first"), Rec("second")});

    // A modal form closes and the main window gets the focus back: no reload.
    QDialog edit;
    // A plain QDialog carrying the form's object name is enough here; the real form with its
    // fields is not needed.
    edit.setObjectName(QStringLiteral("FormEdit"));
    edit.setModal(true);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.hide();
    Activate(w);
    EXPECT_EQ(w.RowCount(), 1);

    // The user switches to another program and back.
    emit qApp->focusWindowChanged(nullptr);
    // The null window before this tells the program that none of its windows has the focus, as
    // when another program is in front. Emitting the signal by hand spares the test a real second
    // program.
    emit qApp->focusWindowChanged(w.windowHandle());
    EXPECT_EQ(w.RowCount(), 1);

    // Back from the About box, by clicking into the main window: reload, widths reset.
    w.StringGrid1->setColumnWidth(0, 333);
    // Width 333 was set just before because it differs from the designed 200; without it a missing
    // reset would go unnoticed.
    QDialog about;
    about.setObjectName(QStringLiteral("AboutBox"));
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    Activate(w);
    EXPECT_EQ(w.RowCount(), 2);
    EXPECT_EQ(w.StringGrid1->columnWidth(0), 200);
    EXPECT_EQ(w.StringGrid1->columnWidth(1), 100);
    EXPECT_EQ(w.StringGrid1->columnWidth(2), 460);

    // Once more from the About box, by closing it.
    WriteDataFile({Rec("only")});
    // The About box must hold the focus again first, since it is the change from there to the main
    // window that brings the reload.
    Activate(about);
    about.hide();
    Activate(w);
    ASSERT_EQ(w.RowCount(), 1);
    EXPECT_EQ(w.StringGrid1->item(0, 0)->text(), "only");
    EXPECT_TRUE(Gui::MessageBoxScript::shown().isEmpty());
}

TEST_F(MainWindowTest, NotesOfSeveralLinesShowOnTheirOneLine)
{
    TfrmGrid& w = CreateAndShow();
    Common::TReminderRec rec = Rec("flowers");
    rec.Notes = "Roses\r\nCall at nine";
    FillTable({rec});
    w.ShowReminderList();
    const QModelIndex notes = w.StringGrid1->model()->index(0, 2);
    // The cell holds the notes as stored; only the drawing puts them on one line.
    EXPECT_EQ(notes.data().toString(), QStringLiteral("Roses\r\nCall at nine"));
    // The view draws a cell through its delegate's displayText, so asking the delegate gives the
    // drawn text without painting. The pair \r\n becomes a single space, not two.
    auto* cells = qobject_cast<QStyledItemDelegate*>(w.StringGrid1->itemDelegateForIndex(notes));
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->displayText(notes.data(), QLocale()), QStringLiteral("Roses Call at nine"));
}

TEST_F(MainWindowTest, GridNeverScrollsSideways)
{
    WriteDataFile({Rec("first"), Rec("second")});
    TfrmGrid& w = CreateAndShow();
    // The notes column reaches past the right edge; the arrow keys walk into it.
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(w.StringGrid1, Qt::Key_Right);
    // Confirms that the arrow keys reached the notes column. An item view normally scrolls to its
    // current cell, so only from there do the next two checks mean something.
    EXPECT_EQ(w.StringGrid1->currentColumn(), 2);
    EXPECT_EQ(w.StringGrid1->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(w.StringGrid1->visualItemRect(w.StringGrid1->item(0, 0)).left(), 0);
}

TEST_F(MainWindowTest, TheListTakesTheRoomOfALargerWindow)
{
    WriteDataFile({Rec("first")});
    TfrmGrid& w = CreateAndShow();
    const auto* face = w.findChild<QWidget*>(QStringLiteral("Face"));
    ASSERT_NE(face, nullptr);
    // The layout table's places; the two labels sized to their text are placed by their corner.
    const std::map<QString, QRect> designed = {
        {"Label1", {265, 7, 241, 34}},         {"lblVers", {667, 7, 0, 0}},
        {"NoItems", {40, 24, 0, 0}},           {"StringGrid1", {33, 48, 728, 345}},
        {"btnSortbyDate", {39, 403, 92, 20}},  {"btnSortByText", {143, 403, 105, 20}},
        {"btnAbout", {123, 434, 129, 27}},     {"btnAck", {123, 467, 129, 26}},
        {"btnCheckRems", {292, 436, 189, 25}}, {"btnPrintRems", {292, 468, 189, 25}},
        {"btnExit", {291, 506, 193, 20}},      {"btnEdit", {525, 434, 189, 26}},
        {"btnAddRem", {526, 468, 188, 25}},    {"btnDeleteRem", {526, 500, 188, 25}},
    };
    // Resizes the window, waits until the face has followed, since the new size may arrive through
    // the event loop, and returns the places in the same form as the table above so that the maps
    // can be compared whole.
    const auto placesAt = [&](QSize client) {
        w.resize(client);
        EXPECT_TRUE(QTest::qWaitFor([&] { return face->size() == client; }, 2000)) << "the face fills the window";
        std::map<QString, QRect> places;
        for (const auto& [name, place] : designed) {
            const auto* control = face->findChild<QWidget*>(name);
            // A designed size of 0 × 0 marks a label whose size depends on its font; only its
            // corner is compared.
            places[name] = place.isEmpty() ? QRect(control->pos(), QSize(0, 0)) : control->geometry();
        }
        return places;
    };

    EXPECT_EQ(placesAt({778, 569}), designed);
    EXPECT_EQ(w.StringGrid1->columnWidth(2), 460);

    // Maximised on a 1920 × 1080 screen: the list takes the extra room, the notes column its
    // width; the rest moves as one, centred under the list as designed, the buttons down.
    const QSize extra(1920 - 778, 1080 - 569);
    std::map<QString, QRect> grown;
    // The extra room is 1142 × 511, so everything but the list moves right by 571. btnExit goes
    // from (291, 506) to (862, 1017), Label1 from (265, 7) to (836, 7), and the list grows from
    // 728 × 345 to 1870 × 856.
    for (const auto& [name, place] : designed) {
        // 393 is the designed bottom of the list, 48 + 345. The controls that start lower are the
        // buttons, which move down with that edge; the labels above keep their top.
        const bool below = place.top() > 393;
        grown[name] = name == "StringGrid1" ? place.adjusted(0, 0, extra.width(), extra.height())
                                            : place.translated(extra.width() / 2, below ? extra.height() : 0);
    }
    EXPECT_EQ(placesAt({1920, 1080}), grown);
    EXPECT_EQ(w.StringGrid1->columnWidth(2), 460 + extra.width());
    EXPECT_GT(w.StringGrid1->viewport()->height() / w.StringGrid1->rowHeight(0), 40) << "rows to see, not 16";

    // Going back must give the exact designed places, so resizing may not leave rounding or shifts
    // behind.
    EXPECT_EQ(placesAt({778, 569}), designed) << "back at the designed size";
    EXPECT_EQ(w.StringGrid1->columnWidth(2), 460);
}

// Sends tooltip events to the cells and compares the hint. A cell whose text is cut shows that
// text in full; one whose text fits shows the list's general hint.
TEST_F(MainWindowTest, ACutCellShowsItsWholeTextWhereThePointerRests)
{
    const std::string longText(50, 'W');
    const std::string longNotes = "Call the garage about the winter tyres and the brakes\r\n" + std::string(120, 'n');
    Common::TReminderRec cut = Rec(longText);
    cut.Notes = longNotes;
    WriteDataFile({cut, Rec("short")});
    TfrmGrid& w = CreateAndShow();
    w.resize(778, 569);
    // The first two columns take 300 pixels and the notes 460, so the notes end at 760, past the
    // 728 of the grid. The centre is therefore taken from the visible part, to keep the point
    // inside the viewport.
    const auto cellCentre = [&w](int row, int column) {
        // The notes column runs past the grid's edge: its visible part.
        return w.StringGrid1->visualRect(w.StringGrid1->model()->index(row, column))
            .intersected(w.StringGrid1->viewport()->rect())
            .center();
    };
    const struct {
        const char* name;
        QPoint at;
        QString hint;
    } cases[] = {
        {"a text cut by its column", cellCentre(0, 0), QString::fromStdString(longText)},
        {"notes cut by the grid's edge, shown with their line break", cellCentre(0, 2),
         Gui::WithLineBreaks(QString::fromStdString(longNotes))},
        {"a text that fits", cellCentre(1, 0), Unit1::ListHint},
        {"a date", cellCentre(0, 1), Unit1::ListHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QToolTip::hideText();
        QHelpEvent rest(QEvent::ToolTip, c.at, w.StringGrid1->viewport()->mapToGlobal(c.at));
        // Delivers the event at once, without moving the real pointer or waiting for the hover
        // delay.
        QApplication::sendEvent(w.StringGrid1->viewport(), &rest);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), c.hint);
    }
    QToolTip::hideText();
}

TEST_F(MainWindowTest, TheRowTheCommandsTakeStaysSelected)
{
    WriteDataFile({Rec("first"), Rec("second"), Rec("third")});
    TfrmGrid& w = CreateAndShow();
    QWidget* grid = w.StringGrid1->viewport();
    // Item row 2 counts from 0; it is row 3 in the numbering of SelectRow and CurrentRow.
    const QPoint row3 = w.StringGrid1->visualItemRect(w.StringGrid1->item(2, 0)).center();
    const struct {
        const char* name;
        int from;
        Qt::KeyboardModifiers modifiers;
        QPoint at;
        int row;
    } cases[] = {
        {"click below the last row", 2, {}, {300, 300}, 2},
        {"Ctrl+click on the selected row", 3, Qt::ControlModifier, row3, 3},
        {"click on another row", 1, {}, row3, 3},
    };
    // Each case sets its own starting row, so none depends on the one before. In Qt a Ctrl+click
    // on a selected row usually deselects it and a click on empty space may clear the selection;
    // here one row must stay selected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.SelectRow(c.from);
        QTest::mouseClick(grid, Qt::LeftButton, c.modifiers, c.at);
        EXPECT_EQ(w.CurrentRow(), c.row);
        // Compares the highlighted row with CurrentRow, which the commands go by: the user must
        // see the row a command will act on. Model rows count from 0, hence the + 1.
        const QModelIndexList selected = w.StringGrid1->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected[0].row() + 1, c.row);
    }
}

TEST_F(MainWindowTest, HintsShowWhereThePointerRests)
{
    WriteDataFile({Rec("first")});
    TfrmGrid& w = CreateAndShow();
    const struct {
        // For the grid this is the viewport, as an item view gets its tooltip events there; a
        // button gets them itself.
        QWidget* target;
        QPoint at;
        QString hint;
    } cases[] = {
        {w.StringGrid1->viewport(), w.StringGrid1->visualItemRect(w.StringGrid1->item(0, 0)).center(), Unit1::ListHint},
        {w.StringGrid1->viewport(), {300, 300}, Unit1::ListHint},   // below the last row
        {w.btnPrintRems, {10, 10}, "Print CURRENT reminder list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint.toStdString());
        QToolTip::hideText();
        QHelpEvent rest(QEvent::ToolTip, c.at, c.target->mapToGlobal(c.at));
        QApplication::sendEvent(c.target, &rest);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), c.hint);
    }
    QToolTip::hideText();
}

TEST_F(MainWindowTest, LoadErrorOnActivationKeepsThePreviousRows)
{
    WriteDataFile({Rec("first")});
    TfrmGrid& w = CreateAndShow();
    // Two whole records and two stray bytes: the error comes only after two records could be read,
    // so a load that replaced the list as it went would show "a" and "b".
    WriteFile(Common::DataFileName, RecordBytes({Rec("a"), Rec("b")}) + "xx");

    QDialog about;
    about.setObjectName(QStringLiteral("AboutBox"));
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    Activate(w);
    ASSERT_EQ(Gui::MessageBoxScript::shown().size(), 1);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].kind, Gui::BoxKind::Error);
    EXPECT_EQ(Gui::MessageBoxScript::shown()[0].text, "Read beyond end of file");
    ASSERT_EQ(w.RowCount(), 1);
    EXPECT_EQ(w.StringGrid1->item(0, 0)->text(), "first");
}

// Only the argument right after the program name counts, in either case and by its first letter. A
// "C" in a later place does not select the check run, and an empty argument must be handled
// without reading its first letter.
TEST(CommandLine, FirstArgumentStartingWithCSelectsTheCheckRun)
{
    const struct {
        QStringList arguments;
        bool check;
    } cases[] = {
        {{"quorvel", "C"}, true},
        {{"quorvel", "c"}, true},
        {{"quorvel", "check"}, true},
        {{"quorvel", "Cxyz"}, true},
        {{"quorvel", "/C"}, false},
        {{"quorvel", "x"}, false},
        {{"quorvel"}, false},
        {{"quorvel", "x", "C"}, false},
        {{"quorvel", ""}, false},
        {{"quorvel", "", "C"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unit1::BatchCheckRequested(c.arguments), c.check) << c.arguments.join(' ').toStdString();
}

TEST_F(MainWindowTest, CheckModeSavesAndEndsBeforeAnyWindow)
{
    // A version-2 record is accepted and kept as it is; another version would stop the run.
    WriteDataFile({Rec("kept"), Rec("gone", 3, 1),
                   Rec("old version", 2)});
    // Both live reminders are due today; the user ignores them.
    QStringList shown;
    // Runs for each modal form in place of a user: notes its name, then clicks Ignore. A form
    // without a btnIgn would make findChild return null here.
    Gui::SetModalDriverForTesting([&](QDialog& form) {
        shown << form.objectName();
        form.findChild<QPushButton*>(QStringLiteral("btnIgn"))->click();
    });
    // The end of the program arrives as an exception in the tests, so it leaves the constructor
    // and no window comes into being.
    EXPECT_THROW(Create({"quorvel", "c"}), ProgramEnded);
    EXPECT_EQ(shown, QStringList({"Form3", "Form3"}));
    // The deleted record got no dialog and is left out when the table is saved, so two of three
    // records remain.
    const auto saved = ReadDataFile();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].ReminderText.str(), "kept");
    EXPECT_EQ(saved[1].ReminderText.str(), "old version");
    EXPECT_EQ(saved[1].RecVersion, 2);
    EXPECT_EQ(Common::DataVersion, 3);
    EXPECT_TRUE(Gui::MessageBoxScript::shown().isEmpty());
}

// What the user confirmed before an error stopped the run reaches the file, as after the
// main window's Check Reminders; the window then opens, as after any start-up error.
TEST_F(MainWindowTest, CheckModeStoppedByAnErrorSavesWhatTheUserChose)
{
    auto rec = [](const char* text, const char* start, const char* end, std::uint8_t type, std::uint8_t frequency) {
        return MakeRecord({.text = text, .start = start, .end = end, .frequency = frequency, .type = type});
    };
    // The four records are checked in file order and each has its own outcome: "Expired" is past
    // its end date and goes after the user's Yes, "Notice" moves to its next date, "Broken" stops
    // the run with its month 13, and "Later" is not reached.
    const auto expired = rec("Expired", "01/01/2025", "01/10/2025", Common::rtEventReminder, Common::frOneTime);
    const auto notice = rec("Notice", "01/14/2025", "12/31/2029", Common::rtEventNotice, Common::frWeekly);
    const auto broken = rec("Broken", "13/45/2025", "12/31/2029", Common::rtEventReminder, Common::frOneTime);
    const auto later = rec("Later", "06/01/2025", "12/31/2029", Common::rtEventReminder, Common::frOneTime);
    WriteDataFile({expired, notice, broken, later});
    Gui::MessageBoxScript::answerYesNo(true);
    // No reminder dialog may open, since the run stops at "Broken"; the driver reports one as a
    // failure if it does.
    Gui::SetModalDriverForTesting([](QDialog& form) { ADD_FAILURE() << "shown: " << form.objectName().toStdString(); });

    Create({"quorvel", "C"});   // does not end the program

    // A weekly notice of 01/14 moves on by seven days, to 01/21.
    auto caughtUp = notice;
    caughtUp.StartDate = "01/21/2025";
    // Compared byte for byte: the change to "Notice" and the removal of "Expired" are saved, while
    // the broken record and the one after it stay as they were.
    EXPECT_EQ(ReadFile(Common::DataFileName), RecordBytes({caughtUp, broken, later}));
    const auto& boxes = Gui::MessageBoxScript::shown();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].kind, Gui::BoxKind::Confirmation);
    EXPECT_EQ(boxes[1].kind, Gui::BoxKind::Error);
    EXPECT_EQ(boxes[1].text, QStringLiteral("'13/45/2025' is not a valid date"));
}

// Unlike a normal start, the check run saves before it ends, and an empty table makes a file of
// zero bytes.
TEST_F(MainWindowTest, CheckModeWithoutDataFileCreatesAnEmptyOne)
{
    EXPECT_THROW(Create({"quorvel", "C"}), ProgramEnded);
    ASSERT_TRUE(std::filesystem::exists(Common::DataFileName));
    EXPECT_EQ(std::filesystem::file_size(Common::DataFileName), 0u);
}

TEST_F(MainWindowTest, FailedStartUpLoadOpensTheWindowWithItsDesignCaptions)
{
    for (const QStringList& arguments : {QStringList{"quorvel"}, QStringList{"quorvel", "C"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // The boxes of the first round would otherwise count in the second, where exactly one is
        // expected again.
        Gui::MessageBoxScript::clear();
        // A missing file would count as an empty list, so something must exist under the name to
        // make the load fail. In the second round the directory is already there, which
        // create_directory accepts without an error.
        std::filesystem::create_directory(Common::DataFileName);   // cannot be read as a file
        TfrmGrid& w = Create(arguments);
        ASSERT_EQ(Gui::MessageBoxScript::shown().size(), 1);
        EXPECT_EQ(Gui::MessageBoxScript::shown()[0].kind, Gui::BoxKind::Error);
        // The title and the version label are set only after a successful load, so both still have
        // their design texts.
        EXPECT_EQ(w.windowTitle(), "(data file name)");
        EXPECT_EQ(w.lblVers->text(), "(version)");
        // The check run knows its version before it reads; the window learns it after the load.
        EXPECT_EQ(Common::DataVersion, arguments.size() > 1 ? 3 : 0);
        EXPECT_TRUE(std::filesystem::is_directory(Common::DataFileName));
    }
}

TEST_F(MainWindowTest, TimerTickEndsTheAcknowledgePause)
{
    TfrmGrid& w = Create();
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 1000);
    EXPECT_EQ(w.btnAck->text(), "Ac&knowledge");
    // Puts the button into its paused state by hand and calls the timer's handler directly, so the
    // test need not wait out the interval of 1000 ms.
    w.btnAck->setText(QStringLiteral("Pausing..."));
    w.btnAck->setEnabled(false);
    w.Timer1Timer();
    EXPECT_EQ(w.btnAck->text(), "Acknowledge");
    EXPECT_TRUE(w.btnAck->isEnabled());
}

TEST_F(MainWindowTest, TabOrderAndExit)
{
    WriteDataFile({Rec("first"), Rec("second")});   // a grid with rows has cells to walk
    TfrmGrid& w = CreateAndShow();
    QStringList order;
    QWidget* next = w.StringGrid1;
    // Follows Qt's focus chain, which is a ring, once round from the grid.
    do {
        order << next->objectName();
        next = next->nextInFocusChain();
        // Skips widgets the Tab key does not stop at. The test for the grid ends the loop even if
        // nothing else takes the focus.
        while (next != w.StringGrid1 && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
    } while (next != w.StringGrid1);
    const QStringList expected = {"StringGrid1", "btnCheckRems", "btnPrintRems", "btnSortByText", "btnSortbyDate",
                                  "btnExit", "btnAddRem", "btnDeleteRem", "btnEdit", "btnAbout", "btnAck"};
    EXPECT_EQ(order, expected);

    // The Tab key walks the same way, out of the grid too, and comes round to the grid.
    w.StringGrid1->setFocus();
    QStringList pressed;
    // Runs once more than there are names: with 11 controls the twelfth reading must be the grid
    // again.
    for (qsizetype i = 0; i <= expected.size(); ++i) {
        pressed << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(pressed, expected + QStringList{"StringGrid1"});

    // The access key animates the click, which lands a moment later.
    QTest::keyClick(&w, Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 2000));
}

// The real program, started as the desktop's autostart would start it.
TEST_F(MainWindowTest, ProgramInCheckModeExitsWithoutWindowAfterSaving)
{
    WriteDataFile({Rec("kept"), Rec("gone", 3, 1)});
    QProcess program;
    // The test hook answers the due reminder's dialog with its close box (Ignore).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEL_TEST_SCRIPT"), QString());
    // Fixes the program's date, so the result does not depend on the day the test runs.
    env.insert(QStringLiteral("QUORVEL_TEST_TODAY"), QStringLiteral("01/15/2025"));
    program.setProcessEnvironment(env);
    // The program works in the test's own directory and so on the data file written above.
    program.setWorkingDirectory(QString::fromStdString(dir_.path().string()));
    // Qt takes -platform and its value out of the argument list, which leaves C as the first
    // argument, where the check run looks for it. The offscreen platform needs no display.
    program.start(QStringLiteral(QUORVEL_EXE), {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("C")});
    // A check run ends by itself, while an opened window would keep the program running until this
    // wait gives up.
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end: it opened its window";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const auto saved = ReadDataFile();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].ReminderText.str(), "kept");
}

} // namespace
