// SPDX-License-Identifier: GPL-3.0-or-later
#include "Quorvdat/DisplayGuard.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace Quorvdat {

// Puts a Qt message handler in place that queues messages while a guard is active and ends the
// process on a fatal one. The queue and the fallback are shared by the whole file, as Qt's handler
// is a plain function, so only one guard may be active at a time.
const char NoDisplayMessage[] =
    "quorvel: no graphical display could be opened, and Quorvel needs one "
    "(without one, quorvel --notify tells what is due, --export-ics and --import-ics work on calendar files, and "
    "--sync syncs with a calendar server)";

namespace {

struct HeldMessage {
    QtMsgType type;
    // Copies, as the context's pointers may not outlive the handler call.
    QByteArray file, function, category;
    int line;
    QString text;
};

std::vector<HeldMessage> held;
std::function<int()> instead;

void HoldOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The only fatal message while the application object is made is a failed window-system start.
    if (type == QtFatalMsg) {
        int status = 1;
        if (instead)
            status = instead();
        else
            std::fprintf(stderr, "%s\n", NoDisplayMessage);
        // _Exit need not flush stdio, so what the fallback printed could be lost.
        std::fflush(stdout);
        std::_Exit(status);
    }
    held.push_back({type, context.file, context.function, context.category, context.line, text});
}

} // namespace

DisplayGuard::DisplayGuard(std::function<int()> withoutDisplay) : previous_(qInstallMessageHandler(HoldOrEnd))
{
    instead = std::move(withoutDisplay);
}

void DisplayGuard::end()
{
    // An empty previous_ marks the guard as ended, so the destructor may call this again.
    if (!previous_)
        return;
    // Restored before the replay: a message logged meanwhile would otherwise grow held under the
    // loop.
    qInstallMessageHandler(previous_);
    const auto orNull = [](const QByteArray& a) { return a.isNull() ? nullptr : a.constData(); };
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(orNull(m.file), m.line, orNull(m.function), orNull(m.category));
        previous_(m.type, context, m.text);
    }
    held.clear();
    instead = nullptr;
    previous_ = nullptr;
}

} // namespace Quorvdat
