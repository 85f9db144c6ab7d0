// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the reminder list and the buttons of the main-window commands.

#include "Common/DateText.h"
#include "Common/Gui/DesktopNotifier.h"
#include "Common/UndoHistory.h"
#include "Unit1/ListRefresh.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class QWindow;

namespace Unit1 {

// True when the command line asks for the check run without a window: the first argument
// (arguments[0] is the program) starts with "C" or "c".
bool BatchCheckRequested(const QStringList& arguments);

// The list's hint; its context menu holds the calendar file commands, which have no button.
inline const QString ListHint = QStringLiteral(
    "Double-click to edit. Right-click (or the Menu key) for Undo, the iCalendar export and import, and the "
    "calendar sync.");

// The acknowledge pause: the timer's interval once the first acknowledge has been made.
inline constexpr int AckPauseMs = 2000;

class TfrmGrid : public QWidget {
    Q_OBJECT

public:
    // Runs FormCreate. In the command-line check mode it ends the program from here.
    explicit TfrmGrid(const QStringList& arguments);
    ~TfrmGrid() override;

    // Rebuilds the grid and the count label from the table; row 1 becomes current.
    void ShowReminderList();
    // The one way back to a consistent window after anything changed the table: saves what
    // the file lacks, loads it where the table went stale, rebuilds the list (the changed
    // row alone when every row keeps its slot) and selects the row asked for. A failed save
    // leaves the table and the list as the file is, and the error goes on.
    void Refresh(const ListRefresh& change);
    // After a load that did not come through Refresh: a file that differs from what this run
    // last saw was changed outside, and the undo history goes.
    void TableLoaded();
    // The file is about to be replaced, by a save or by another program (the sync): the undo
    // history keeps the records it holds now, unless it holds some already.
    void KeepUndoRecords();

    // Takes back the last change made in this run (Ctrl+Z), saved as any change is.
    void UndoLastChange();
    // "Undo <what>" for the change the next undo takes back; "Undo" when there is none.
    QString UndoText() const;
    bool CanUndo() const { return !undo_.empty(); }

    // The current list row, numbered from 1; 0 when the list is empty.
    int CurrentRow() const;
    // Makes list row r (1 .. number of rows) current.
    void SelectRow(int r);
    int RowCount() const;
    // The table slot list row r shows. Slots marked deleted have no row, so after them a
    // row's number is not its slot's.
    int SlotOfRow(int r) const;
    // The row that shows the slot; 0 when it is not listed.
    int RowOfSlot(int slot) const;

    QLabel* Label1;
    QLabel* lblVers;
    QLabel* NoItems;
    QTableWidget* StringGrid1;
    QPushButton* btnSortbyDate;
    QPushButton* btnSortByText;
    QPushButton* btnAbout;
    QPushButton* btnAck;
    QPushButton* btnCheckRems;
    QPushButton* btnPrintRems;
    QPushButton* btnExit;
    QPushButton* btnEdit;
    QPushButton* btnAddRem;
    QPushButton* btnDeleteRem;
    QTimer* Timer1;
    // Looks at the date every minute: a new day (midnight, or a resume from suspend) rebuilds
    // the list and sends the notice of what is due then.
    QTimer* DayTimer;
    // The commands of the list's context menu, with their shortcuts.
    QAction* mnuUndo;
    QAction* mnuAdd;
    QAction* mnuEdit;
    QAction* mnuDelete;
    QAction* mnuPrint;

public slots:
    void FormActivate();
    void btnExitClick();
    void btnSortByTextClick();
    void btnSortbyDateClick();
    void btnCheckRemsClick();
    void btnPrintRemsClick();
    void btnAddRemClick();
    void btnEditClick();
    void btnDeleteRemClick();
    void btnAboutClick();
    void btnAckClick();
    void StringGrid1DblClick();
    void Timer1Timer();
    void DayTimerTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The constructor's parts: the controls of the layout table, the list, the commands' wiring.
    void createLabels();
    void createGrid();
    void createButtons();
    void connectCommands();
    void FormCreate(const QStringList& arguments);
    void SortByDate();
    void SortByText();
    // CurRec := the selected row's slot; false, leaving CurRec alone, when no row is selected.
    bool TakeSelectedRow();
    // Fills the row from its slot, in bold when the reminder is due on `today`.
    void fillRow(int row, Common::Date today);
    void focusWindowChanged(QWindow* window);
    void layOutFace();

    class ReloadShowsList;
    std::unique_ptr<ReloadShowsList> reloadShowsList_;
    QWidget* face_;               // the controls' parent, in the window's scroll area
    std::vector<std::pair<QWidget*, QPoint>> designedPlaces_;   // every control but the list
    int extraWidth_ = 0;          // the face's width beyond the designed one, given to the notes
    std::vector<int> rowSlots_;   // the slot of each row, row 1 first
    Common::UndoHistory undo_;    // with the file's records as this run last loaded or saved them
    bool shownBefore_ = false;
    Common::Date listedDay_;   // the day the list was last brought up to
    Gui::DesktopNotifier* notifier_ = nullptr;   // made at the first notice, so start-up asks no bus
    QString lastActiveWindow_;   // objectName of the program's window that last had the focus
};

} // namespace Unit1
