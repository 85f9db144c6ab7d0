// SPDX-License-Identifier: GPL-3.0-or-later
// The list lays its cells' texts out itself: every cell must come out pixel for pixel as the
// style draws it, in every state, style and direction, where it does so and where it leaves
// the drawing to the style.

#include "MainWindowTestSupport.h"

#include "Unit1/OneLineCells.h"

#include <QHeaderView>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace TestSupport;

// The style's own drawing of the same cell, as the list drew it before.
class StyleDrawnCells : public Unit1::OneLineCells {
public:
    using OneLineCells::OneLineCells;

    // Calls QStyledItemDelegate's paint by name, passing over the one in OneLineCells that is
    // under test. Whatever else OneLineCells overrides still applies, so the two drawings differ
    // only in who paints.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem visible = option;
        // The cell is cut to the visible part of the list, so a text too long for it ends at the
        // viewport's edge rather than beyond it. The cast relies on option.widget being an item
        // view, as it is when a table paints its cells.
        visible.rect = option.rect.intersected(static_cast<const QAbstractItemView*>(option.widget)->viewport()->rect());
        QStyledItemDelegate::paint(painter, visible, index);
    }
};

// One row of the list under test; name appears only in failure messages.
struct Row {
    const char* name;
    QString text, date, notes;
    bool bold = false;
};

// Leaves the given delegate installed. The view doesn't take ownership, so the delegate must live
// for as long as it is set.
QImage drawnWith(QTableWidget& grid, QAbstractItemDelegate* delegate)
{
    grid.setItemDelegate(delegate);
    QImage image(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. With a fixed fill, any spot that neither drawing
    // touches compares equal.
    image.fill(Qt::transparent);
    grid.viewport()->render(&image);
    return image;
}

// The cells whose pixels differ, named by their row's case and their column.
std::string differingCells(const QTableWidget& grid, const std::vector<Row>& rows, const QImage& ours,
                           const QImage& style)
{
    std::string differ;
    for (int row = 0; row < int(rows.size()); ++row)
        for (int column = 0; column < 3; ++column) {
            // Columns pushed out of view give an empty rectangle and are skipped, as neither image
            // has pixels for them.
            const QRect cell = grid.visualRect(grid.model()->index(row, column)).intersected(ours.rect());
            if (!cell.isEmpty() && ours.copy(cell) != style.copy(cell))
                differ += std::string(" [") + rows[std::size_t(row)].name + ", column " + std::to_string(column) + "]";
        }
    // Empty when all cells match; otherwise, for example, " [empty, column 2]" for the notes of
    // that row, with columns counted from 0.
    return differ;
}

class ListCellsTest : public MainWindowTestBase {};

TEST_F(ListCellsTest, EveryCellLooksAsTheStyleDrawsIt)
{
    WriteDataFile({});
    Unit1::TfrmGrid& w = CreateAndShow();
    QTableWidget& grid = *w.StringGrid1;
    // Fetched before the first drawing, which replaces the list's delegate.
    QAbstractItemDelegate* const ours = grid.itemDelegate();
    StyleDrawnCells styleDrawn;

    const std::vector<Row> rows = {
        {"plain", "Reminder number 7", "01/15/2027", "Notes of reminder 7"},
        {"due, in bold", "Car insurance", "02/01/2025", "Policy 44-1187", true},
        {"current and selected, with the focus", "Dentist", "1/28/2025", "Call first"},
        {"cut by its column, ending in an ellipsis", QString(50, QLatin1Char('W')), "12/31/9999",
         QStringLiteral("Call the garage about the winter tyres and the brakes ") + QString(120, QLatin1Char('n'))},
        {"cut and in bold", QString(50, QLatin1Char('M')), "01/01/2025", QString(255, QLatin1Char('x')), true},
        {"empty", "", "", ""},
        {"notes of several lines, shown on one", "Lines", "03/14/2025", "first\r\nsecond\nthird\rfourth"},
        {"trailing spaces past the edge", QStringLiteral("Fits but for its spaces") + QString(40, QLatin1Char(' ')),
         "06/21/2025 ", "   leading spaces"},
        {"accents, dashes, quotes and the euro sign", QStringLiteral("Café – €5 “quoted” ‘single’ naïve"),
         "07/04/2025", QStringLiteral("Œuvre, ß, ÿ, … and ‰")},
        {"a tab and control characters", QStringLiteral("a\tb"), QStringLiteral("\x01" "x"), QStringLiteral("\x7f")},
    };
    grid.setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const Row& r = rows[std::size_t(row)];
        const QString texts[] = {r.text, r.date, r.notes};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            QFont font = item->font();
            font.setBold(r.bold);
            item->setFont(font);
            grid.setItem(row, column, item);
        }
    }
    grid.setFocus();
    // Row 3, counted from 1, must stay the "Dentist" entry above, whose case is the selected one.
    // Focus arrives through the event loop and changes how the current cell is drawn, so it is
    // awaited before anything is compared.
    w.SelectRow(3);
    ASSERT_TRUE(QTest::qWaitFor([&grid] { return grid.hasFocus(); }));

    struct Widths {
        const char* name;
        int text, date;
    };
    // The designed widths are read here, before the loops change them. At 30 and 5 pixels even the
    // short texts and the dates have to be cut.
    const Widths widthsOf[] = {{"as designed", grid.columnWidth(0), grid.columnWidth(1)},
                               {"narrow columns", 30, 5}};
    // Which styles there are depends on the platform. Each one gets two widths, two directions and
    // two style sheets, so eight comparisons of the whole list.
    for (const QString& styleName : QStyleFactory::keys()) {
        std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
        grid.setStyle(style.get());
        for (const Widths& widths : widthsOf)
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
                for (const char* sheet : {"", "QTableView::item { padding-left: 3px; }"}) {
                    SCOPED_TRACE(styleName.toStdString() + ", " + widths.name
                                 + (direction == Qt::RightToLeft ? ", right to left" : "")
                                 + (*sheet ? ", with a style sheet" : ""));
                    grid.setColumnWidth(0, widths.text);
                    grid.setColumnWidth(1, widths.date);
                    grid.setLayoutDirection(direction);
                    grid.setStyleSheet(QLatin1String(sheet));
                    const QImage style = drawnWith(grid, &styleDrawn);
                    // Drawn second on purpose: every pass ends with the list's own delegate back
                    // in place, so the local styleDrawn is not in use when the test returns.
                    const QImage drawn = drawnWith(grid, ours);
                    EXPECT_EQ(differingCells(grid, rows, drawn, style), "");
                }
        // setStyle doesn't take ownership, so the list must let go of the style before the
        // unique_ptr deletes it at the end of this pass.
        grid.setStyleSheet({});
        grid.setStyle(nullptr);
    }
}

} // namespace
