// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Without a display, Qt ends the program with abort() after several lines of its own. While a
// DisplayGuard is active that becomes one line saying what is missing, and exit status 1; Qt's
// other messages of that time are held back and passed on when the guard ends.

#include <QtGlobal>

#include <functional>

namespace Quorvdat {

extern const char NoDisplayMessage[];

class DisplayGuard {
public:
    // `withoutDisplay`, when given, is done in place of the line; it gives the exit status.
    explicit DisplayGuard(std::function<int()> withoutDisplay = {});
    ~DisplayGuard() { end(); }
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    // The display is open: puts the previous message handler back and hands it what was held.
    void end();

private:
    QtMessageHandler previous_ = nullptr;
};

} // namespace Quorvdat
