// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1/MainWindow.h"

#include "About/AboutBox.h"
#include "Common/CheckRun.h"
#include "Common/DataVersion.h"
#include "Common/DueReminders.h"
#include "Common/Gui/Application.h"
#include "Common/Gui/Colours.h"
#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/Modal.h"
#include "Common/Gui/RecordText.h"
#include "Common/NextOccurrence.h"
#include "Common/ReminderTable.h"
#include "Common/SharedState.h"
#include "Common/TableSort.h"
#include "Common/TextConversion.h"
#include "Unit1/CalendarMenu.h"
#include "Unit1/DueNotification.h"
#include "Unit1/ListingPrint.h"
#include "Unit1/OneLineCells.h"
#include "Unit2/DeleteForm.h"
#include "Unit3/CheckRunDialogs.h"
#include "Unit4/EditForm.h"
#include "Unit5/AddForm.h"
#include "VInfoF/VersionInfo.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace Unit1 {

namespace {

const QColor Blue(0x00, 0x00, 0xFF);
const QColor Green(0x00, 0x80, 0x00);
const QString MsSansSerif = QStringLiteral("MS Sans Serif");

// The window's designed client size and the list's place in it; beyond that size the list
// takes the room.
constexpr QSize DesignSize(778, 569);
constexpr QRect GridPlace(33, 48, 728, 345);
constexpr int NotesWidth = 460;

// The one window shown without modality; coming back from it reloads the list.
const QString AboutBoxName = QStringLiteral("AboutBox");

QWidget* topLevelOf(const QWindow* window)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [window](QWidget* w) { return w->windowHandle() == window; });
    return it == windows.end() ? nullptr : *it;
}

} // namespace

bool BatchCheckRequested(const QStringList& arguments)
{
    return arguments.size() >= 2 && !arguments[1].isEmpty()
        && arguments[1].front().toUpper() == QLatin1Char('C');
}

// A save that found the file changed outside has loaded it again: show it as it is.
class TfrmGrid::ReloadShowsList final : public Common::DataFileHostLayer {
public:
    explicit ReloadShowsList(TfrmGrid& window) : window_(window) {}
    void TableReloaded() override
    {
        window_.TableLoaded();
        window_.ShowReminderList();
        DataFileHostLayer::TableReloaded();
    }
    void FileAboutToBeReplaced() override
    {
        window_.KeepUndoRecords();
        DataFileHostLayer::FileAboutToBeReplaced();
    }

private:
    TfrmGrid& window_;
};

TfrmGrid::TfrmGrid(const QStringList& arguments) : reloadShowsList_(std::make_unique<ReloadShowsList>(*this))
{
    setObjectName(QStringLiteral("frmGrid"));
    setWindowTitle(QStringLiteral("(data file name)"));
    resize(778, 569);
    // The grid measures its title row as it is made; made under its own font, it loads no
    // other. The window's own font follows once the grid has its font.
    setFont(Gui::PixelFont(MsSansSerif, 13));
    // The window in the button-face colour, also after the desktop's palette changes.
    Gui::FollowPalette(this, [this] {
        QPalette face = QApplication::palette(this);
        face.setColor(QPalette::Window, face.color(QPalette::Button));
        setPalette(face);
    });
    setAutoFillBackground(true);

    face_ = Gui::MakeScrollingFace(*this, DesignSize);
    Gui::LetFaceGrow(face_);

    // In the order of the window's design: captions, the list, then the buttons below it.
    createLabels();
    createGrid();
    createButtons();
    connectCommands();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmGrid::Timer1Timer);
    Timer1->start();

    listedDay_ = Common::Today();
    DayTimer = new QTimer(this);
    DayTimer->setObjectName(QStringLiteral("DayTimer"));
    // The timer does not count the time asleep: after a resume it comes within a minute.
    DayTimer->setInterval(60 * 1000);
    connect(DayTimer, &QTimer::timeout, this, &TfrmGrid::DayTimerTimer);
    DayTimer->start();

    FormCreate(arguments);
}

void TfrmGrid::createLabels()
{
    const QFont label16 = Gui::PixelFont(MsSansSerif, 16);
    Label1 = Gui::MakeControl<QLabel>(face_, QStringLiteral("Label1"), {265, 7, 241, 34}, QStringLiteral("Quorvel"),
                                      Gui::PixelFont(QStringLiteral("Black Chancery"), 27));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Gui::SetTextColor(Label1, Blue);
    lblVers = Gui::MakeControl<QLabel>(face_, QStringLiteral("lblVers"), {667, 7, 60, 20}, QStringLiteral("(version)"),
                                       label16);
    NoItems = Gui::MakeControl<QLabel>(face_, QStringLiteral("NoItems"), {40, 24}, {}, label16);
    Gui::SetTextColor(NoItems, Blue);
}

void TfrmGrid::createGrid()
{
    StringGrid1 = Gui::MakeControl<QTableWidget>(face_, QStringLiteral("StringGrid1"),
                                                 {GridPlace.x(), GridPlace.y(), GridPlace.width(), GridPlace.height()},
                                                 {}, font());
    StringGrid1->setColumnCount(3);
    setFont(Gui::PixelFont(MsSansSerif, 10));
    StringGrid1->setToolTip(ListHint);
    StringGrid1->setAccessibleName(QStringLiteral("Reminders"));
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No scrolling sideways either: the notes column reaches past the grid's right edge, and
    // bringing a notes cell into view (arrow keys) would push every text out of sight.
    QScrollBar* sideways = StringGrid1->horizontalScrollBar();
    connect(sideways, &QScrollBar::valueChanged, sideways, [sideways] { sideways->setValue(0); });
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setShowGrid(true);
    StringGrid1->setWordWrap(false);
    StringGrid1->setItemDelegate(new OneLineCells(StringGrid1));
    // Tab leaves the grid for the next control, as in the window's tab order; the arrow keys
    // move between rows.
    StringGrid1->setTabKeyNavigation(false);
    // The list's own keys: Return edits the row, as a double-click does.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* edit = new QShortcut(key, StringGrid1);
        edit->setContext(Qt::WidgetShortcut);
        connect(edit, &QShortcut::activated, this, &TfrmGrid::StringGrid1DblClick);
    }
    // The selected row is the one the commands take: a click below the last row or a
    // Ctrl+click would clear the selection and leave that row unmarked.
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndex current = StringGrid1->currentIndex();
        if (current.isValid() && !StringGrid1->selectionModel()->hasSelection())
            StringGrid1->selectRow(current.row());
    });
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    QHeaderView* titles = StringGrid1->horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setFont(StringGrid1->font());   // the title row is a row of the grid, in its font
    StringGrid1->viewport()->installEventFilter(this);
    titles->viewport()->installEventFilter(this);
}

void TfrmGrid::createButtons()
{
    const QFont arial12 = Gui::PixelFont(QStringLiteral("Arial"), 12);
    const QFont button15 = Gui::PixelFont(MsSansSerif, 15);
    const struct {
        QPushButton* TfrmGrid::*control;
        const char* name;
        const char* caption;
        Gui::Place place;
        const QFont& font;
        QColor color;   // invalid: the style's own
    } buttons[] = {
        {&TfrmGrid::btnSortbyDate, "btnSortbyDate", "Sort By &Date", {39, 403, 92, 20}, arial12, Green},
        {&TfrmGrid::btnSortByText, "btnSortByText", "Sort By &Text", {143, 403, 105, 20}, arial12, Green},
        {&TfrmGrid::btnAbout, "btnAbout", "A&bout", {123, 434, 129, 27}, button15, Green},
        {&TfrmGrid::btnAck, "btnAck", "Ac&knowledge", {123, 467, 129, 26}, button15, {}},
        {&TfrmGrid::btnCheckRems, "btnCheckRems", "&Check Reminders", {292, 436, 189, 25}, button15, Blue},
        {&TfrmGrid::btnPrintRems, "btnPrintRems", "&Print Current Reminders", {292, 468, 189, 25}, button15, Blue},
        {&TfrmGrid::btnExit, "btnExit", "E&xit", {291, 506, 193, 20}, button15, {}},
        {&TfrmGrid::btnEdit, "btnEdit", "&Edit a Reminder", {525, 434, 189, 26}, button15, Blue},
        {&TfrmGrid::btnAddRem, "btnAddRem", "&Add a Reminder", {526, 468, 188, 25}, button15, Blue},
        {&TfrmGrid::btnDeleteRem, "btnDeleteRem", "De&lete This Reminder", {526, 500, 188, 25}, button15, Blue},
    };
    for (const auto& b : buttons) {
        QPushButton* button = Gui::MakeControl<QPushButton>(face_, QLatin1String(b.name), b.place,
                                                             QLatin1String(b.caption), b.font);
        button->setAutoDefault(false);
        if (b.color.isValid())
            Gui::SetTextColor(button, b.color);
        this->*b.control = button;
    }
    btnPrintRems->setToolTip(QStringLiteral("Print CURRENT reminder list"));
    for (QWidget* control : face_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != StringGrid1)
            designedPlaces_.push_back({control, control->pos()});
    face_->installEventFilter(this);

    QWidget* const tabOrder[] = {StringGrid1, btnCheckRems, btnPrintRems, btnSortByText, btnSortbyDate,
                                 btnExit, btnAddRem, btnDeleteRem, btnEdit, btnAbout, btnAck};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void TfrmGrid::connectCommands()
{
    Gui::EnterPressesFocusedButton(*this);
    connect(btnSortByText, &QPushButton::clicked, this, &TfrmGrid::btnSortByTextClick);
    connect(btnSortbyDate, &QPushButton::clicked, this, &TfrmGrid::btnSortbyDateClick);
    connect(btnCheckRems, &QPushButton::clicked, this, &TfrmGrid::btnCheckRemsClick);
    connect(btnPrintRems, &QPushButton::clicked, this, &TfrmGrid::btnPrintRemsClick);
    connect(btnAddRem, &QPushButton::clicked, this, &TfrmGrid::btnAddRemClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmGrid::btnEditClick);
    connect(btnDeleteRem, &QPushButton::clicked, this, &TfrmGrid::btnDeleteRemClick);
    connect(btnAbout, &QPushButton::clicked, this, &TfrmGrid::btnAboutClick);
    connect(btnAck, &QPushButton::clicked, this, &TfrmGrid::btnAckClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmGrid::btnExitClick);

    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this,
            &TfrmGrid::btnExitClick);

    // The usual shortcuts beside the access keys; the list's context menu shows them.
    const struct {
        QAction* TfrmGrid::*action;
        const char* name;
        const char* text;
        QKeySequence key;
        void (TfrmGrid::*command)();
    } commands[] = {
        {&TfrmGrid::mnuUndo, "mnuUndo", "&Undo", QKeySequence::Undo, &TfrmGrid::UndoLastChange},
        {&TfrmGrid::mnuAdd, "mnuAdd", "&Add a Reminder", QKeySequence::New, &TfrmGrid::btnAddRemClick},
        {&TfrmGrid::mnuEdit, "mnuEdit", "&Edit a Reminder", QKeySequence(Qt::Key_F2), &TfrmGrid::btnEditClick},
        {&TfrmGrid::mnuDelete, "mnuDelete", "De&lete This Reminder", QKeySequence(Qt::Key_Delete),
         &TfrmGrid::btnDeleteRemClick},
        {&TfrmGrid::mnuPrint, "mnuPrint", "&Print Current Reminders", QKeySequence::Print, &TfrmGrid::btnPrintRemsClick},
    };
    for (const auto& c : commands) {
        auto* action = new QAction(QLatin1String(c.text), this);
        action->setObjectName(QLatin1String(c.name));
        action->setShortcut(c.key);
        connect(action, &QAction::triggered, this, c.command);
        addAction(action);   // the shortcut works anywhere in the window
        this->*c.action = action;
    }
    InstallListMenu(*this);

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TfrmGrid::focusWindowChanged);
}

TfrmGrid::~TfrmGrid() = default;

void TfrmGrid::FormCreate(const QStringList& arguments)
{
    bool endProgram = false;
    // An error skips the remaining steps; the window then opens with its design captions.
    Gui::Guarded([&] {
        Common::DataFileName = std::string(Common::DefaultDataFileName);
        Common::RecCount = 0;
        Common::Form2Created = Common::Form3Created = Common::FormEditCreated = false;
        Common::FormAddCreated = Common::AboutBoxCreated = false;
        const bool BatchCheck = BatchCheckRequested(arguments);
        if (BatchCheck) {
            // After an error (shown already) the window opens, as after any start-up error.
            endProgram = Unit3::CommandLineCheck();
            return;
        }
        // The window loads now and then, not in a loop: one table in memory is enough.
        Common::Reminders.keepSpareStorage(false);
        Common::LoadRemindersIfPresent();
        TableLoaded();
        VInfoF::ReadVersionInfo();
        setWindowTitle(Gui::FromRecord(Common::DataFileName));
        lblVers->setText(QStringLiteral("Vers ") + VInfoF::VerMajor + QLatin1Char('.') + VInfoF::VerMinor
                         + QLatin1Char('.') + VInfoF::VerRelease);
        lblVers->resize(std::max(60, lblVers->sizeHint().width()), lblVers->height());
        Common::DataVersion = Common::StrToInt(Gui::ToRecord(VInfoF::VerMajor));
    });
    if (endProgram)
        Common::ProgramData.endProgram();
}

void TfrmGrid::FormActivate()
{
    Gui::Guarded([this] {
        StringGrid1->setColumnWidth(0, 200);
        StringGrid1->setColumnWidth(1, 100);
        StringGrid1->setColumnWidth(2, NotesWidth + extraWidth_);
        StringGrid1->setHorizontalHeaderLabels(
            {QStringLiteral("Text"), QStringLiteral("Date"), QStringLiteral("Notes")});
        if (Common::LoadRemindersIfPresent())
            TableLoaded();
        ShowReminderList();
    });
}

void TfrmGrid::btnExitClick()
{
    close();
}

void TfrmGrid::Timer1Timer()
{
    btnAck->setText(QStringLiteral("Acknowledge"));
    btnAck->setEnabled(true);
}

void TfrmGrid::DayTimerTimer()
{
    const Common::Date today = Common::Today();
    // A check run or a form holds the table until the user is done with it; the new day waits.
    if (today == listedDay_ || QApplication::activeModalWidget())
        return;
    listedDay_ = today;
    Gui::Guarded([this, today] {
        Refresh({.table = TableState::Stale});
        const std::vector<Common::DueReminder> due = Common::DueReminders(Common::UsedSlots(), today);
        if (due.empty())
            return;
        if (!notifier_) {
            notifier_ = new Gui::DesktopNotifier(this);
            connect(notifier_, &Gui::DesktopNotifier::checkNowChosen, this, [this] {
                raise();
                activateWindow();
                // A form the user is in the middle of comes first.
                if (QWidget* open = QApplication::activeModalWidget()) {
                    open->raise();
                    open->activateWindow();
                } else {
                    btnCheckRemsClick();
                }
            });
        }
        SendDueNotice(*notifier_, due);
    });
}

void TfrmGrid::btnSortbyDateClick()
{
    Gui::Guarded([this] { SortByDate(); });
}

void TfrmGrid::btnSortByTextClick()
{
    Gui::Guarded([this] { SortByText(); });
}

void TfrmGrid::SortByDate()
{
    Common::SortTableByDate();
    Refresh({.table = TableState::Unsaved, .undo = "Sort"});
}

void TfrmGrid::SortByText()
{
    Common::SortTableByText();
    Refresh({.table = TableState::Unsaved, .undo = "Sort"});
}

void TfrmGrid::btnCheckRemsClick()
{
    // The run's Acknowledge has saved; its slot keeps its row unless the reminder finished.
    Unit3::CheckRunDialogs dialogs([this] { Refresh({.slot = Common::CurRec, .undo = "Acknowledge"}); });
    Unit3::CheckRemindersAndSave(dialogs);
    // Even when the save failed, the table goes back to the file and the list follows, so
    // that every row again stands for its slot before the next command.
    Gui::Guarded([this] { Refresh({.table = TableState::Stale, .undo = "Check Reminders"}); });
}

void TfrmGrid::btnPrintRemsClick()
{
    Gui::Guarded([] { PrintReminderList(); });
}

void TfrmGrid::btnAddRemClick()
{
    bool created = false;
    Gui::Guarded([&created] {
        if (!Common::CreateReminder())
            return;   // the table is full; the message has been shown
        created = true;
        Unit5::CreateFormAdd();
        Unit5::LoadAddForm(Common::CurRec);
        Gui::ShowModal(*Unit5::FormAdd);
    });
    if (!created)
        return;
    // "Add it now" has saved the new reminder; any other way out leaves it unsaved in the
    // table, so the table goes back to what the file holds.
    Gui::Guarded([this] { Refresh({.table = TableState::Stale, .undo = "Add"}); });
}

void TfrmGrid::btnEditClick()
{
    StringGrid1DblClick();
}

void TfrmGrid::StringGrid1DblClick()
{
    Gui::Guarded([this] {
        if (!TakeSelectedRow() || !Unit4::EditReminder(Common::CurRec))
            return;
        Refresh({.slot = Common::CurRec, .row = RowOfSlot(Common::CurRec), .undo = "Edit"});
    });
}

void TfrmGrid::btnDeleteRemClick()
{
    Gui::Guarded([this] {
        if (!TakeSelectedRow())
            return;
        const int row = CurrentRow();
        Unit2::CreateForm2();
        Unit2::LoadDeleteForm(Common::CurRec);
        Common::DelResult = Common::drKeep;
        Gui::ShowModal(*Unit2::Form2);
        if (Common::DelResult != Common::drDelete)
            return;
        Common::ChangeAndSave(Common::CurRec, [] { Common::Reminders[Common::CurRec].Deleted = 1; });
        Refresh({.table = TableState::Stale, .row = row, .undo = "Delete"});
    });
}

void TfrmGrid::btnAboutClick()
{
    Gui::Guarded([] { About::ShowAboutBox(); });
}

void TfrmGrid::btnAckClick()
{
    Gui::Guarded([this] {
        if (!TakeSelectedRow())
            return;
        const int row = CurrentRow();
        Common::ChangeAndSave(Common::CurRec, [] { Common::AdvanceReminder(Common::CurRec); });
        // A finished reminder leaves a gap the file does not have; one that moved on keeps its row.
        const bool finished = Common::Reminders[Common::CurRec].isDeleted();
        Refresh({.table = finished ? TableState::Stale : TableState::Saved, .slot = Common::CurRec, .row = row,
                 .undo = "Acknowledge"});
        btnAck->setText(QStringLiteral("Pausing..."));
        btnAck->setEnabled(false);
        // QTimer restarts its count on every setInterval, even to the same value; only a
        // new interval may do that.
        if (Timer1->interval() != AckPauseMs)
            Timer1->setInterval(AckPauseMs);
    });
}

bool TfrmGrid::TakeSelectedRow()
{
    // An empty list selects nothing that stands for a slot, nor does a list that a failed
    // load left showing more than the table now holds.
    const int row = CurrentRow();
    if (row < 1 || row > int(rowSlots_.size()) || SlotOfRow(row) > Common::RecCount)
        return false;
    Common::CurRec = SlotOfRow(row);
    return true;
}

void TfrmGrid::layOutFace()
{
    // The list takes what the window has beyond its designed size, the notes column its extra
    // width; the captions and buttons keep their arrangement, centred over and under the list.
    const QSize extra = (face_->size() - DesignSize).expandedTo(QSize(0, 0));
    StringGrid1->setGeometry(GridPlace.adjusted(0, 0, extra.width(), extra.height()));
    for (const auto& [control, place] : designedPlaces_) {
        const bool underList = place.y() > GridPlace.bottom();
        control->move(place + QPoint(extra.width() / 2, underList ? extra.height() : 0));
    }
    StringGrid1->setColumnWidth(2, StringGrid1->columnWidth(2) + extra.width() - extraWidth_);
    extraWidth_ = extra.width();
}

bool TfrmGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == face_ && event->type() == QEvent::Resize)
        layOutFace();
    // A double-click anywhere on the grid, title row included, edits the current row.
    const bool onGrid = watched == StringGrid1->viewport() || watched == StringGrid1->horizontalHeader()->viewport();
    if (onGrid && event->type() == QEvent::MouseButtonDblClick)
        StringGrid1DblClick();
    return QWidget::eventFilter(watched, event);
}

// The first showing activates the window whether or not the desktop hands it the focus.
void TfrmGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shownBefore_) {
        shownBefore_ = true;
        QMetaObject::invokeMethod(this, &TfrmGrid::FormActivate, Qt::QueuedConnection);
    }
}

// Qt reports activation also when a modal dialog or message box closes, and says nothing
// of where the focus came from; after the first showing the list reloads only on coming
// back from the About box, so the program's last active window is tracked here.
void TfrmGrid::focusWindowChanged(QWindow* window)
{
    if (!window)
        return;   // the user switched to another program; coming back is no activation
    QWidget* widget = topLevelOf(window);
    const QString previous = std::exchange(lastActiveWindow_, widget ? widget->objectName() : QString());
    if (widget == this && previous == AboutBoxName)
        FormActivate();
}

} // namespace Unit1
