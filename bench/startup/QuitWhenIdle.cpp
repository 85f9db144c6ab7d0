// SPDX-License-Identifier: GPL-3.0-or-later
// Linked only into the start-up benchmark's builds of the program and of its baselines: once
// the event loop runs, the first moment it has nothing left to do (window shown, list filled,
// first paint done) ends the program the way closing its window would. A modal box waiting
// at such a moment (the command-line check's closing message) is closed instead, as its OK
// button would, and the program goes on to its own end. With QUORVEL_BENCH_LAYOUT naming a
// file, the window shown is first written there for the baseline that builds the same window.

#include <QAbstractEventDispatcher>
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
#include <QTimer>
#include <QWidget>

namespace {

QJsonObject faceOf(const QFont& font)
{
    return {{"family", font.family()}, {"pixels", font.pixelSize()}, {"bold", font.bold()}, {"italic", font.italic()}};
}

// Each named label, button and list on the window, in the order they were made, with what
// it shows; the list's rows are counted, their texts are the data file's.
QJsonObject layoutOf(const QWidget& window)
{
    QJsonArray controls;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->isHidden())
            continue;
        QJsonObject c{{"name", w->objectName()},
                      {"place", QJsonArray{w->x(), w->y(), w->width(), w->height()}},
                      {"font", faceOf(w->font())},
                      {"color", w->palette().color(w->foregroundRole()).name()}};
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            c["kind"] = "label";
            c["text"] = label->text();
            c["alignment"] = int(label->alignment());
        } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
            c["kind"] = "button";
            c["text"] = button->text();
        } else if (const auto* grid = qobject_cast<const QTableWidget*>(w)) {
            c["kind"] = "grid";
            QJsonArray titles, widths;
            for (int col = 0; col < grid->columnCount(); ++col) {
                titles.append(grid->horizontalHeaderItem(col) ? grid->horizontalHeaderItem(col)->text() : QString());
                widths.append(grid->columnWidth(col));
            }
            c["titles"] = titles;
            c["widths"] = widths;
            c["rows"] = grid->rowCount();
            c["rowHeight"] = grid->verticalHeader()->defaultSectionSize();
        } else if (const auto* scroller = qobject_cast<const QScrollArea*>(w); scroller && scroller->widget()) {
            c["kind"] = "face";
            c["size"] = QJsonArray{scroller->widget()->width(), scroller->widget()->height()};
        } else {
            continue;
        }
        controls.append(c);
    }
    return {{"title", window.windowTitle()},
            {"size", QJsonArray{window.width(), window.height()}},
            {"font", faceOf(window.font())},
            {"background", window.palette().color(QPalette::Window).name()},
            {"controls", controls}};
}

void writeLayout(const QString& path)
{
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(QJsonDocument(layoutOf(*w)).toJson());
        return;
    }
}

void quitWhenIdle()
{
    // Armed from inside the loop, so that nothing before exec() counts as idle.
    QTimer::singleShot(0, qApp, [] {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, [dispatcher] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                box->close();
                return;
            }
            QObject::disconnect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, nullptr);
            if (qEnvironmentVariableIsSet("QUORVEL_BENCH_LAYOUT"))
                writeLayout(qEnvironmentVariable("QUORVEL_BENCH_LAYOUT"));
            QCoreApplication::quit();
        });
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(quitWhenIdle)
