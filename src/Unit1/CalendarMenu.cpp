// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1/CalendarMenu.h"

#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/MessageBoxes.h"
#include "Common/CalendarFile.h"
#include "Common/CalendarMapping.h"
#include "Common/ImportIntoTable.h"
#include "Common/ReminderTable.h"
#include "Common/TableExport.h"
#include "Unit1/MainWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QProgressDialog>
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
    if (save)
        return QFileDialog::getSaveFileName(&window, QStringLiteral("Export to iCalendar"),
                                            QDir::home().filePath(QStringLiteral("Quorvel.ics")), Filter);
    return QFileDialog::getOpenFileName(&window, QStringLiteral("Import from iCalendar"), QDir::homePath(), Filter);
}

// The lines of a report, the last one always shown.
QString report(const std::vector<std::string>& lines, const std::string& last)
{
    QStringList shown;
    for (std::size_t i = 0; i < lines.size() && i < MaxListedLines; ++i)
        shown << QString::fromUtf8(lines[i].c_str());
    if (lines.size() > MaxListedLines)
        shown << QStringLiteral("… and %1 more").arg(lines.size() - MaxListedLines);
    shown << QString::fromUtf8(last.c_str());
    return shown.join(QLatin1Char('\n'));
}

// Opens the menu where the user asked for it: at the mouse for a right click, at the current
// row for the menu key (or below the title row when the list is empty).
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
        if (request->reason() == QContextMenuEvent::Keyboard) {
            const QRect cell = grid_->visualRect(grid_->currentIndex());
            at = grid_->viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0));
        }
        menu_->popup(at);
        return true;
    }

private:
    QTableWidget* grid_;
    QMenu* menu_;
};

} // namespace

void InstallCalendarMenu(TfrmGrid& window)
{
    auto* menu = new QMenu(&window);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* exportAction = menu->addAction(QStringLiteral("&Export to iCalendar…"));
    exportAction->setObjectName(QStringLiteral("mnuExportICalendar"));
    QAction* importAction = menu->addAction(QStringLiteral("&Import from iCalendar…"));
    importAction->setObjectName(QStringLiteral("mnuImportICalendar"));
    QObject::connect(exportAction, &QAction::triggered, &window, [&window] { ExportToICalendar(window); });
    QObject::connect(importAction, &QAction::triggered, &window, [&window] { ImportFromICalendar(window); });

    // A right click reaches the grid's viewport, the menu key the grid itself.
    QTableWidget* grid = window.StringGrid1;
    auto* opener = new MenuOpener(grid, menu);
    grid->installEventFilter(opener);
    grid->viewport()->installEventFilter(opener);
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
            Common::WriteCalendarFile(QFile::encodeName(file).toStdString(), result.text);
        } catch (const Common::EInOutError& e) {
            Gui::ShowWarning(file + QStringLiteral(": ") + QString::fromUtf8(e.what()));
            return;
        }
        Gui::ShowInformation(report(result.skipped, "Exported " + std::to_string(result.exported)
                                                           + " reminders to " + file.toStdString()));
    });
}

void ImportFromICalendar(TfrmGrid& window)
{
    const QString file = chooseFile(window, false);
    if (file.isEmpty())
        return;
    Gui::Guarded([&] {
        // The import adds to what the file holds, and the list shows the file again afterwards.
        if (Common::FileExists(Common::DataFileName))
            Common::LoadReminders();
        const std::string path = QFile::encodeName(file).toStdString();
        // A large file takes a while: after a moment the import shows how far it has come, and
        // Cancel stops it with nothing changed.
        QProgressDialog progress(QStringLiteral("Importing %1…").arg(file), QStringLiteral("Cancel"), 0, 1000, &window);
        progress.setWindowTitle(QStringLiteral("Import from iCalendar"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        progress.setAutoReset(false);
        const auto advance = [&progress](std::size_t done, std::size_t total) {
            progress.setValue(int(done * 1000 / std::max<std::size_t>(total, 1)));
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        };
        Common::CalendarImport result;
        try {
            result = Common::ImportCalendarFile(path, advance);
        } catch (const Common::EImportCancelled&) {
            window.ShowReminderList();
            return;
        } catch (const Common::ECalendarError& e) {
            window.Refresh({});
            Gui::ShowWarning(QString::fromUtf8(e.what()));
            return;
        } catch (...) {
            window.Refresh({});
            throw;
        }
        window.Refresh({.table = TableState::Stale});
        Gui::ShowInformation(report(result.lines, Common::ImportSummary(result, file.toStdString())));
    });
}

void SetCalendarFileChooserForTesting(std::function<QString(bool save)> c)
{
    chooser() = std::move(c);
}

} // namespace Unit1
