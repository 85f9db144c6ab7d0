// SPDX-License-Identifier: GPL-3.0-or-later
// What the program's start-up is measured against: a plain Qt Widgets program that builds the
// program's first window as it was written out by the program itself (the same controls,
// places, texts, faces and colours, and the list's rows with the data file's texts), with no
// data file, lock or version logic, and shows it maximised. Usage: startup_window LAYOUT.json

#include "FirstRows.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Takes the same four keys that faceOf in QuitWhenIdle.cpp writes, so a key renamed there has to
// be renamed here too. The size is in pixels, not points, so the screen's resolution does not
// scale it.
QFont faceOf(const QJsonObject& f)
{
    QFont font(f["family"].toString());
    font.setPixelSize(f["pixels"].toInt());
    font.setBold(f["bold"].toBool());
    font.setItalic(f["italic"].toBool());
    return font;
}

// The order is x, y, width, height, relative to the parent: [10, 20, 80, 25] is a control 80 wide
// and 25 high, 10 right of and 20 below its parent's corner.
QRect placeOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    return {a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()};
}

// The colour goes to the widget's own foreground role, the one the writer read it from, so labels
// and buttons need no separate cases.
void colour(QWidget* w, const QJsonObject& c)
{
    QPalette p = w->palette();
    p.setColor(w->foregroundRole(), QColor(c["color"].toString()));
    w->setPalette(p);
}

QTableWidget* makeGrid(QWidget* face, const QJsonObject& c)
{
    auto* grid = new QTableWidget(face);
    const QJsonArray titles = c["titles"].toArray(), widths = c["widths"].toArray();
    // The columns must exist before they can take titles and widths.
    grid->setColumnCount(int(titles.size()));
    QStringList labels;
    for (const QJsonValue& t : titles)
        labels.append(t.toString());
    grid->setHorizontalHeaderLabels(labels);
    for (int col = 0; col < int(widths.size()); ++col)
        grid->setColumnWidth(col, widths[col].toInt());
    // Apart from the row height, the layout file records none of the settings from here to the
    // header's alignment, so a change to them in the program's list has to be repeated here.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setWordWrap(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(c["rowHeight"].toInt());
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int rows = c["rows"].toInt();
    grid->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        // Row 0 shows "Reminder number 1", counting from 1 as the data file's writer does. The
        // table owns the items and frees them.
        grid->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(StartupBench::RowText(row + 1))));
        grid->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(StartupBench::RowDate)));
        grid->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(StartupBench::RowNotes)));
    }
    if (rows > 0)
        grid->selectRow(0);
    return grid;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // With no argument, or a file that cannot be read, the open fails and qFatal ends the program
    // before a window is built.
    QFile in(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    if (!in.open(QIODevice::ReadOnly))
        qFatal("usage: startup_window LAYOUT.json");
    const QJsonObject layout = QJsonDocument::fromJson(in.readAll()).object();

    QWidget window;
    window.setWindowTitle(layout["title"].toString());
    const QJsonArray size = layout["size"].toArray();
    window.resize(size[0].toInt(), size[1].toInt());
    window.setFont(faceOf(layout["font"].toObject()));
    QPalette background = window.palette();
    background.setColor(QPalette::Window, QColor(layout["background"].toString()));
    window.setPalette(background);
    window.setAutoFillBackground(true);

    // The parent of the controls that follow: the window itself until a "face" entry replaces it.
    // The writer lists a scroll area before the controls inside it, so those land on the right
    // parent.
    QWidget* face = &window;
    for (const QJsonValue& v : layout["controls"].toArray()) {
        const QJsonObject c = v.toObject();
        const QString kind = c["kind"].toString();
        QWidget* w = nullptr;
        if (kind == "face") {
            auto* scroller = new QScrollArea(&window);
            scroller->setObjectName(c["name"].toString());
            scroller->setFrameShape(QFrame::NoFrame);
            // Made without a parent because setWidget hands it to the scroll area.
            face = new QWidget;
            const QJsonArray faceSize = c["size"].toArray();
            face->setFixedSize(faceSize[0].toInt(), faceSize[1].toInt());
            scroller->setWidget(face);
            auto* fill = new QVBoxLayout(&window);
            fill->setContentsMargins(0, 0, 0, 0);
            fill->addWidget(scroller);
            // The layout sizes the scroll area to the window, so its recorded place, font and
            // colour are not applied.
            continue;
        }
        if (kind == "label") {
            auto* label = new QLabel(c["text"].toString(), face);
            label->setAlignment(Qt::Alignment(c["alignment"].toInt()));
            w = label;
        } else if (kind == "button") {
            w = new QPushButton(c["text"].toString(), face);
        } else if (kind == "grid") {
            w = makeGrid(face, c);
        } else {
            continue;
        }
        w->setObjectName(c["name"].toString());
        w->setFont(faceOf(c["font"].toObject()));
        w->setGeometry(placeOf(c["place"]));
        colour(w, c);
    }
    window.showMaximized();
    // Returns once the idle hook linked into the benchmark's builds quits the loop.
    app.exec();
    return 0;
}
