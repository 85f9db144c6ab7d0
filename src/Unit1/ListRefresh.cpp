// SPDX-License-Identifier: GPL-3.0-or-later
// The reminder list: filled from the table, refreshed after every change, its rows' slots.
#include "Unit1/ListRefresh.h"

#include "Common/DueReminders.h"
#include "Common/Errors.h"
#include "Common/Gui/ErrorGuard.h"
#include "Common/Gui/RecordText.h"
#include "Common/ReminderTable.h"
#include "Unit1/MainWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Unit1 {

namespace {

// A list cell that keeps its text itself: the toolkit's item keeps every value in a list of
// its own, one more allocation for each of the 3000 cells of a full table.
class ListCell : public QTableWidgetItem {
public:
    ListCell(QString text, bool bold) : QTableWidgetItem(UserType), text_(std::move(text)), bold_(bold) {}

    QVariant data(int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return text_;
        // Only the weight: the grid's own face and size stay.
        if (role == Qt::FontRole && bold_) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QTableWidgetItem::data(role);
    }
    void setData(int role, const QVariant& value) override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            text_ = value.toString();
        QTableWidgetItem::setData(role, value);   // tells the grid
    }
    QTableWidgetItem* clone() const override { return new ListCell(*this); }

    // The cell of the list at that place, when it shows `text` so.
    static bool Shows(const QTableWidgetItem* item, const QString& text, bool bold)
    {
        const auto* cell = item && item->type() == UserType ? static_cast<const ListCell*>(item) : nullptr;
        return cell && cell->bold_ == bold && cell->text_ == text;
    }

private:
    QString text_;
    bool bold_;
};

std::vector<int> liveSlots()
{
    std::vector<int> live;
    live.reserve(std::size_t(Common::RecCount));
    for (int slot = 1; slot <= Common::RecCount; ++slot)
        if (!Common::Reminders[slot].isDeleted())
            live.push_back(slot);
    return live;
}

// Whether liveSlots() would give `rows`, without building it.
bool areTheLiveSlots(const std::vector<int>& rows)
{
    auto row = rows.begin();
    for (int slot = 1; slot <= Common::RecCount; ++slot)
        if (!Common::Reminders[slot].isDeleted() && (row == rows.end() || *row++ != slot))
            return false;
    return row == rows.end();
}

std::string_view recordBytes(int slot)
{
    const Common::TReminderRec& record = std::as_const(Common::Reminders)[slot];
    return {reinterpret_cast<const char*>(&record), sizeof record};
}

// The table as the file holds it; empty when there is no file, since nothing was saved.
void reloadTable()
{
    if (!Common::LoadRemindersIfPresent())
        Common::RecCount = 0;
}

} // namespace

void TfrmGrid::ShowReminderList()
{
    rowSlots_ = liveSlots();
    const int rows = int(rowSlots_.size());
    StringGrid1->setRowCount(rows);
    {
        // One change for the whole list rather than one for each of its cells.
        const QSignalBlocker quiet(StringGrid1->model());
        const Common::Date today = Common::Today();
        for (int row = 1; row <= rows; ++row)
            fillRow(row, today);
    }
    if (rows > 0) {
        emit StringGrid1->model()->dataChanged(StringGrid1->model()->index(0, 0),
                                               StringGrid1->model()->index(rows - 1, 2));
        SelectRow(1);
    }

    NoItems->setText(QString::number(rows) + QStringLiteral(" reminders"));
    NoItems->adjustSize();
    // The caption names the file only; this says which one, wherever the program was started.
    NoItems->setToolTip(QFileInfo(QFile::decodeName(Common::DataFileName.c_str())).absoluteFilePath());
}

void TfrmGrid::fillRow(int row, Common::Date today)
{
    const Common::TReminderRec& rec = Common::Reminders[SlotOfRow(row)];
    // What needs attention stands out at a glance.
    const bool due = Common::IsDue(rec, today);
    const QString texts[] = {Gui::FromRecord(rec.ReminderText.view()), Gui::FromRecord(rec.StartDate.view()),
                             Gui::FromRecord(rec.Notes.view())};
    for (int column = 0; column < 3; ++column) {
        // A new cell is drawn again: one that shows the same already is left (an acknowledge
        // changes the date alone).
        if (!ListCell::Shows(StringGrid1->item(row - 1, column), texts[column], due))
            StringGrid1->setItem(row - 1, column, new ListCell(texts[column], due));
    }
}

void TfrmGrid::Refresh(const ListRefresh& change)
{
    if (change.table == TableState::Unsaved) {
        try {
            Common::SaveReminders();
        } catch (const Common::EDataFileChanged&) {
            throw;   // the file as it is now is loaded and listed already
        } catch (...) {
            // What the file lacks is dropped, so that no later save writes it unasked; when
            // the file cannot be read either, the list at least shows the table.
            try {
                reloadTable();
            } catch (const Common::EInOutError&) {
            }
            ShowReminderList();
            throw;
        }
    }
    if (change.table == TableState::Stale)
        reloadTable();

    // Rows that keep their slots need no new cells but the changed slot's: with a full
    // table, rebuilding all 3000 cells after each acknowledge is what a user would notice.
    int row = change.slot > 0 ? RowOfSlot(change.slot) : 0;
    if (row > 0 && areTheLiveSlots(rowSlots_)) {
        fillRow(row, Common::Today());
    } else {
        ShowReminderList();
        row = change.slot > 0 ? RowOfSlot(change.slot) : 0;
    }

    // The change is one more step to take back (the table compared in place, only what the
    // change replaced copied; what the last save changed in one record alone is that record's
    // step, at its row, since the rows are the live slots in order); a change of the file that
    // no command of ours made came from outside, and the steps no longer fit the file.
    // Without records kept there is neither a step to make nor one that no longer fits.
    if (undo_.holdsRecords()) {
        const bool alone = change.undo && row > 0 && change.slot == Common::ProgramData.slotChangedAlone();
        if (!alone || !undo_.pushRecord(change.undo, rowSlots_.size(), std::size_t(row - 1), recordBytes(change.slot))) {
            std::string copy;
            const std::string_view live = Common::ProgramData.liveRecords(copy);
            if (change.undo)
                undo_.push(change.undo, live);
            else if (live != undo_.records())
                undo_.restart();
        }
    }

    if (change.row > 0) {
        // The list may have lost its last row.
        const int kept = std::min(change.row, RowCount());
        Common::CurRec = kept >= 1 ? SlotOfRow(kept) : 0;
        if (kept >= 1)
            SelectRow(kept);
    }
}

void TfrmGrid::TableLoaded()
{
    // Compared in place: a copy of a full table for a file as it was would only cost memory.
    if (undo_.holdsRecords() && !Common::ProgramData.liveRecordsAre(undo_.records()))
        undo_.restart();
}

void TfrmGrid::KeepUndoRecords()
{
    // Read from the file only now, at the first change: a run that changes nothing holds
    // the table alone. Before the window is first shown nothing is taken back: the
    // command-line check runs then, and ends the program.
    if (shownBefore_ && !undo_.holdsRecords())
        if (std::optional<std::string> records = Common::ProgramData.savedRecords())
            undo_.keep(std::move(*records));
}

void TfrmGrid::UndoLastChange()
{
    Gui::Guarded([this] {
        if (undo_.empty())
            return;
        const int row = CurrentRow();
        undo_.undo(Common::ProgramData);
        Refresh({.row = row});
    });
}

QString TfrmGrid::UndoText() const
{
    return undo_.empty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo ") + QString::fromStdString(undo_.nextWhat());
}

int TfrmGrid::CurrentRow() const
{
    return StringGrid1->rowCount() == 0 ? 0 : StringGrid1->currentRow() + 1;
}

void TfrmGrid::SelectRow(int r)
{
    // The row a change kept is mostly the one selected already; selecting it again changes
    // nothing but costs the selection's rebuilding.
    const QModelIndex cell = StringGrid1->model()->index(r - 1, 0);
    if (cell != StringGrid1->currentIndex() || !StringGrid1->selectionModel()->isRowSelected(r - 1))
        StringGrid1->setCurrentCell(r - 1, 0);
}

int TfrmGrid::RowCount() const
{
    return StringGrid1->rowCount();
}

int TfrmGrid::SlotOfRow(int r) const
{
    return rowSlots_.at(std::size_t(r - 1));
}

int TfrmGrid::RowOfSlot(int slot) const
{
    const auto it = std::find(rowSlots_.begin(), rowSlots_.end(), slot);
    return it == rowSlots_.end() ? 0 : int(it - rowSlots_.begin()) + 1;
}

} // namespace Unit1
