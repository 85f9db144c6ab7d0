// SPDX-License-Identifier: GPL-3.0-or-later
// What the program's start-up is measured against: a bare Qt Widgets program with one
// maximised window holding an empty three-column table.

#include <QApplication>
#include <QTableWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTableWidget table(0, 3);
    table.showMaximized();
    app.exec();
    return 0;
}
