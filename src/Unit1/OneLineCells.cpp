// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1/OneLineCells.h"

#include "Common/Gui/RecordText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <QtMath>

#include <cstring>

namespace Unit1 {

namespace {

const QStyle& styleOf(const QStyleOptionViewItem& cell)
{
    return cell.widget ? *cell.widget->style() : *QApplication::style();
}

// Qt's own styles that leave a cell's drawing to QCommonStyle. Any other (a style sheet's, a
// proxy, a desktop's own) may draw cells its own way, and does.
bool drawsCellsTheCommonWay(const QStyle& style)
{
    const char* name = style.metaObject()->className();
    return std::strcmp(name, "QFusionStyle") == 0 || std::strcmp(name, "QWindowsStyle") == 0;
}

// A cell that shows a text and nothing else, left to right, in the middle of its height: the
// only kind the list has.
bool onlyText(const QStyleOptionViewItem& cell)
{
    constexpr auto others = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator
                          | QStyleOptionViewItem::HasDecoration;
    constexpr auto horizontal = Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    return !(cell.features & others) && cell.direction == Qt::LeftToRight
        && cell.decorationPosition == QStyleOptionViewItem::Left && !(cell.state & QStyle::State_Editing)
        && (cell.displayAlignment & horizontal) == Qt::AlignLeft
        && (cell.displayAlignment & Qt::AlignVertical_Mask) == Qt::AlignVCenter;
}

// A cell's text laid out as the style lays it out to draw it: on one line, in a text
// rectangle `width` wide less the style's margin on either side.
class CellText {
public:
    CellText(const QStyle& style, const QStyleOptionViewItem& cell, int width) : layout_(cell.text, cell.font)
    {
        margin_ = style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
        room_ = width - 2 * margin_;
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        option.setTextDirection(cell.direction);
        option.setAlignment(QStyle::visualAlignment(cell.direction, cell.displayAlignment));
        layout_.setTextOption(option);
        // Kept past the layout for the drawing, which would otherwise shape the text again.
        layout_.setCacheEnabled(true);
        layout_.beginLayout();
        QTextLine line = layout_.createLine();
        if (line.isValid()) {
            line.setLineWidth(room_);
            naturalWidth_ = line.naturalTextWidth();
            height_ = qCeil(line.height());
            oneLine_ = !layout_.createLine().isValid();
        }
        layout_.endLayout();
    }

    bool oneLine() const { return oneLine_; }
    // Cut short, and so drawn with "…" at the end.
    bool cut() const { return naturalWidth_ > room_; }

    // Where and how QCommonStyle draws the text of a cell that shows nothing else: from the
    // left margin, the line's height centred in the cell's, a text that is cut ending in "…"
    // where the room ends.
    void draw(QPainter& painter, const QStyleOptionViewItem& cell) const
    {
        const QPointF at(cell.rect.x() + margin_, cell.rect.y() + cell.rect.height() / 2 - height_ / 2);
        if (!cut()) {
            layout_.draw(&painter, at);
            return;
        }
        QTextLayout elided(cell.fontMetrics.elidedText(cell.text, cell.textElideMode, room_), cell.font);
        elided.setTextOption(layout_.textOption());
        elided.beginLayout();
        for (QTextLine line = elided.createLine(); line.isValid(); line = elided.createLine())
            line.setLineWidth(room_);
        elided.endLayout();
        elided.draw(&painter, at);
    }

private:
    QTextLayout layout_;
    int margin_ = 0;
    int room_ = 0;
    qreal naturalWidth_ = 0;
    int height_ = 0;
    bool oneLine_ = false;
};

// What QCommonStyle draws for a cell with a text only, in its order: the style's panel, the
// text in the colour of the cell's state, the style's focus frame.
void drawTextCell(QPainter& painter, const QStyle& style, const QStyleOptionViewItem& cell, const CellText& text)
{
    painter.save();
    painter.setClipRect(cell.rect);
    style.drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, &painter, cell.widget);
    const bool selected = cell.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (!cell.text.isEmpty()) {
        const bool inactive = group == QPalette::Normal && !(cell.state & QStyle::State_Active);
        painter.setPen(cell.palette.color(inactive ? QPalette::Inactive : group,
                                          selected ? QPalette::HighlightedText : QPalette::Text));
        text.draw(painter, cell);
    }
    if (cell.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(cell);
        focus.rect = style.subElementRect(QStyle::SE_ItemViewItemFocusRect, &cell, cell.widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = cell.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style.drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, cell.widget);
    }
    painter.restore();
}

// Whether the cell's text is cut short, by the rule its drawing follows.
bool isCut(const QStyleOptionViewItem& cell)
{
    const QStyle& style = styleOf(cell);
    const int width = drawsCellsTheCommonWay(style) && onlyText(cell)
                        ? cell.rect.width()
                        : style.subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget).width();
    return CellText(style, cell, width).cut();
}

} // namespace

QString OneLineCells::displayText(const QVariant& value, const QLocale&) const
{
    return Gui::WithLineBreaks(value.toString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void OneLineCells::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStyleOptionViewItem cell = cellOption(option, index);
    const QStyle& style = styleOf(cell);
    if (drawsCellsTheCommonWay(style) && onlyText(cell)) {
        // The cell's width is its text rectangle's as far as the text's place and cut go.
        const CellText text(style, cell, cell.rect.width());
        if (text.oneLine()) {
            drawTextCell(*painter, style, cell, text);
            return;
        }
    }
    style.drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}

bool OneLineCells::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() || !isCut(cellOption(option, index)))
        return false;   // the list's own hint
    QToolTip::showText(event->globalPos(), Gui::WithLineBreaks(index.data().toString()), view->viewport(),
                       option.rect);
    return true;
}

QStyleOptionViewItem OneLineCells::cellOption(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    // What the viewport shows of it: a notes cell is cut at the grid's edge.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        cell.rect = option.rect.intersected(view->viewport()->rect());
    initStyleOption(&cell, index);
    return cell;
}

} // namespace Unit1
