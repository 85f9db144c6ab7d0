// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the reminder list draws its cells.

#include <QStyledItemDelegate>

namespace Unit1 {

// Shows each cell on its one line: notes of several lines show with their line breaks as
// spaces instead of being cut after the first line. The cell keeps its text as stored. A text
// cut short ends in "…" where the grid's edge cuts it (the notes column reaches past it), and
// shows whole, line breaks and all, where the pointer rests on it.
//
// The list is drawn again after every change: where the style draws a cell the common way,
// its text is laid out once here instead of the three or four times the style lays it out,
// with the style's own pixels.
class OneLineCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale&) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QStyleOptionViewItem cellOption(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

} // namespace Unit1
