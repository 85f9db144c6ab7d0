// SPDX-License-Identifier: GPL-3.0-or-later
// Linked only into the start-up benchmark's builds of the program and of its baseline: once
// the event loop runs, the first moment it has nothing left to do (window shown, list filled,
// first paint done) ends the program the way closing its window would.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

namespace {

void quitWhenIdle()
{
    // Armed from inside the loop, so that nothing before exec() counts as idle.
    QTimer::singleShot(0, qApp, [] {
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                         qApp, &QCoreApplication::quit, Qt::SingleShotConnection);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(quitWhenIdle)
