// SPDX-License-Identifier: GPL-3.0-or-later
#include "Quorvdat/TerminationSignals.h"

#include "Common/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

namespace Quorvdat {

// Turns a termination signal into an ordinary call of end from the event loop. The notifier
// belongs to the application object. Waiting bytes are read away first, as any left over would
// trigger it again. With a negative descriptor, end is never called.
void EndOnTerminationSignals(std::function<void()> end)
{
    Common::NoteTerminationSignals();
    const int fd = Common::TerminationNoticeFd();
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd, end = std::move(end)] {
        char bytes[16];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        end();
    });
}

} // namespace Quorvdat
