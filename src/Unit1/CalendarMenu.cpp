// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1/CalendarMenu.h"

#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/InstanceLock.h"
#include "Common/Gui/MessageBoxes.h"
#include "Common/CalendarFile.h"
#include "Common/CalendarMapping.h"
#include "Common/ImportIntoTable.h"
#include "Common/ReminderTable.h"
#include "Common/TableExport.h"
#include "Unit1/CalendarSync.h"
#include "Unit1/MainWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QProgressDialog>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>
#include <QTableWidget>

#include <algorithm>
#include <ctime>

namespace Unit1 {
namespace {

const QString Filter = QStringLiteral("iCalendar files (*.ics);;All files (*)");
// Beyond this many lines the box would outgrow the screen; the rest are counted.
constexpr int MaxListedLines = 15;

std::function<QString(bool)>& chooser()
{
    static std::function<QString(bool)> c;
    return c;
}

QString chooseFile(TfrmGrid& window, bool save)
{
    if (chooser())
        return chooser()(save);
    if (save) {
        QFileDialog dialog(&window, QStringLiteral("Export to iCalendar"),
                           QDir::home().filePath(QStringLiteral("Quorvel.ics")), Filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets the calendar's, which other programs look for.
        dialog.setDefaultSuffix(QStringLiteral("ics"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    return QFileDialog::getOpenFileName(&window, QStringLiteral("Import from iCalendar"), QDir::homePath(), Filter);
}

QString report(const std::vector<std::string>& lines, const std::string& last)
{
    QStringList all;
    for (const std::string& line : lines)
        all << QString::fromUtf8(line.c_str());
    all << QString::fromUtf8(last.c_str());
    return ReportText(all);
}

// Opens the menu where the user asked for it: at the mouse for a right click, at the current
// row for the keyboard (or below the title row when the list is empty), then with its first
// item current, so that the arrows start from there.
class MenuOpener : public QObject {
public:
    MenuOpener(QTableWidget* grid, QMenu* menu) : QObject(menu), grid_(grid), menu_(menu) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        const auto* request = static_cast<QContextMenuEvent*>(event);
        QPoint at = request->globalPos();
        const bool keyboard = request->reason() == QContextMenuEvent::Keyboard;
        if (keyboard) {
            const QRect cell = grid_->visualRect(grid_->currentIndex());
            at = grid_->viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0));
        }
        menu_->popup(at);
        if (keyboard) {
            const QList<QAction*> items = menu_->actions();
            const auto first = std::find_if(items.begin(), items.end(),
                                            [](QAction* a) { return a->isEnabled() && !a->isSeparator(); });
            if (first != items.end())
                menu_->setActiveAction(*first);
        }
        return true;
    }

private:
    QTableWidget* grid_;
    QMenu* menu_;
};

// The local calendar file among dropped ones: the first whose name ends in .ics.
QString droppedCalendar(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".ics"), Qt::CaseInsensitive))
            return url.toLocalFile();
    return {};
}

// A calendar file dropped onto the list is imported, as if chosen in the menu's import.
class CalendarDrop : public QObject {
public:
    CalendarDrop(TfrmGrid& window) : QObject(window.StringGrid1), window_(window) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedCalendar(drag->mimeData()).isEmpty())
                return false;
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString file = droppedCalendar(drop->mimeData());
            if (file.isEmpty())
                return false;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // After the drop has ended: the import's message box must not run inside it.
            QMetaObject::invokeMethod(&window_, [w = &window_, file] { ImportCalendar(*w, file); }, Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
        }
    }

private:
    TfrmGrid& window_;
};

// The data file and its lock are no calendar, however they are named.
void refuseDataFile(const std::string& path)
{
    Common::RefuseDataFileAsCalendar(
        path, Common::DataFileName,
        QFile::encodeName(Gui::InstanceLock::lockFileFor(QFile::decodeName(Common::DataFileName.c_str()))).toStdString());
}

} // namespace

QString ReportText(const QStringList& lines)
{
    QStringList shown = lines.mid(0, std::min<qsizetype>(lines.size() - 1, MaxListedLines));
    if (lines.size() - 1 > MaxListedLines)
        shown << QStringLiteral("… and %1 more").arg(lines.size() - 1 - MaxListedLines);
    if (!lines.isEmpty())
        shown << lines.last();
    return shown.join(QLatin1Char('\n'));
}

void InstallListMenu(TfrmGrid& window)
{
    auto* menu = new QMenu(&window);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(window.mnuUndo);
    menu->addSeparator();
    menu->addActions({window.mnuAdd, window.mnuEdit, window.mnuDelete, window.mnuPrint});
    menu->addSeparator();
    // E is Edit's letter here.
    QAction* exportAction = menu->addAction(QStringLiteral("E&xport to iCalendar…"));
    exportAction->setObjectName(QStringLiteral("mnuExportICalendar"));
    QAction* importAction = menu->addAction(QStringLiteral("&Import from iCalendar…"));
    importAction->setObjectName(QStringLiteral("mnuImportICalendar"));
    QObject::connect(exportAction, &QAction::triggered, &window, [&window] { ExportToICalendar(window); });
    QObject::connect(importAction, &QAction::triggered, &window, [&window] { ImportFromICalendar(window); });
    AddSyncCommands(*menu, window);
    // Undo names what it takes back, and is there only when there is something to take back.
    QObject::connect(menu, &QMenu::aboutToShow, &window, [&window] {
        window.mnuUndo->setText(window.UndoText());
        window.mnuUndo->setEnabled(window.CanUndo());
    });
    // Closed, the menu leaves Ctrl+Z to the history (an empty one takes nothing back): what it
    // last showed must not keep the shortcut off after the next change.
    QObject::connect(menu, &QMenu::aboutToHide, &window, [&window] { window.mnuUndo->setEnabled(true); });

    // A right click reaches the grid's viewport, the menu key the grid itself; Shift+F10 is
    // the menu key where there is none.
    QTableWidget* grid = window.StringGrid1;
    auto* opener = new MenuOpener(grid, menu);
    grid->installEventFilter(opener);
    grid->viewport()->installEventFilter(opener);
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &window);
    QObject::connect(menuKey, &QShortcut::activated, grid, [grid] {
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QCoreApplication::sendEvent(grid, &request);
    });

    grid->viewport()->setAcceptDrops(true);
    grid->viewport()->installEventFilter(new CalendarDrop(window));
}

void ExportToICalendar(TfrmGrid& window)
{
    const QString file = chooseFile(window, true);
    if (file.isEmpty())
        return;
    Gui::Guarded([&] {
        Common::CalendarExport result;
        try {
            result = Common::ExportTable(std::time(nullptr));
        } catch (const Common::ECalendarError& e) {
            Gui::ShowWarning(QString::fromUtf8(e.what()));
            return;
        }
        try {
            const std::string path = QFile::encodeName(file).toStdString();
            refuseDataFile(path);
            Common::WriteCalendarFile(path, result.text);
        } catch (const Common::ECalendarError& e) {
            Gui::ShowWarning(QString::fromUtf8(e.what()));
            return;
        } catch (const Common::EInOutError& e) {
            Gui::ShowWarning(file + QStringLiteral(": ") + QString::fromUtf8(e.what()));
            return;
        }
        Gui::ShowInformation(report(result.skipped, Common::ExportSummary(result, file.toStdString())));
    });
}

void ImportFromICalendar(TfrmGrid& window)
{
    const QString file = chooseFile(window, false);
    if (!file.isEmpty())
        ImportCalendar(window, file);
}

void ImportCalendar(TfrmGrid& window, const QString& file)
{
    Gui::Guarded([&] {
        // The import adds to what the file holds, and the list shows the file again afterwards.
        if (Common::LoadRemindersIfPresent())
            window.TableLoaded();
        const std::string path = QFile::encodeName(file).toStdString();
        // A large file takes a while: after a moment the import shows how far it has come, and
        // Cancel stops it with nothing changed. The dialog closes as the import ends.
        const auto importWithProgress = [&window, &file, &path] {
            QProgressDialog progress(QStringLiteral("Importing %1…").arg(file), QStringLiteral("Cancel"), 0, 1000,
                                     &window);
            progress.setWindowTitle(QStringLiteral("Import from iCalendar"));
            progress.setWindowModality(Qt::WindowModal);
            progress.setMinimumDuration(300);
            progress.setAutoReset(false);
            return Common::ImportCalendarFile(path, [&progress](std::size_t done, std::size_t total) {
                progress.setValue(int(done * 1000 / std::max<std::size_t>(total, 1)));
                QCoreApplication::processEvents();
                return !progress.wasCanceled();
            });
        };
        Common::CalendarImport result;
        try {
            refuseDataFile(path);
            result = importWithProgress();
        } catch (const Common::EImportCancelled&) {
            window.Refresh({});
            return;
        } catch (const Common::ECalendarError& e) {
            window.Refresh({});
            Gui::ShowWarning(QString::fromUtf8(e.what()));
            return;
        } catch (...) {
            window.Refresh({});
            throw;
        }
        window.Refresh({.table = TableState::Stale, .undo = "Import"});
        Gui::ShowInformation(report(result.lines, Common::ImportSummary(result, file.toStdString())));
    });
}

void SetCalendarFileChooserForTesting(std::function<QString(bool save)> c)
{
    chooser() = std::move(c);
}

} // namespace Unit1
