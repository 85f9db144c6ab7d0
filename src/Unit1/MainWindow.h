#pragma once
// The main window: the reminder list and the buttons of the main-window commands.

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class QWindow;

namespace Unit1 {

// True when the command line asks for the check run without a window: the first argument
// (arguments[0] is the program) starts with "C" or "c".
bool BatchCheckRequested(const QStringList& arguments);

class TfrmGrid : public QWidget {
    Q_OBJECT

public:
    // Runs FormCreate. In the command-line check mode it ends the program from here.
    explicit TfrmGrid(const QStringList& arguments);
    ~TfrmGrid() override;

    // Rebuilds the grid and the count label from the table; row 1 becomes current.
    void ShowReminderList();

    // The current list row, numbered from 1 as the slots are; 0 when the list is empty.
    int CurrentRow() const;
    // Makes list row r (1 .. number of rows) current.
    void SelectRow(int r);
    int RowCount() const;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void focusWindowChanged(QWindow* window);

    bool shownBefore_ = false;
    QString lastActiveWindow_;   // objectName of the program's window that last had the focus
};

// The main window, set as soon as its construction begins.
extern TfrmGrid* frmGrid;

} // namespace Unit1
