// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// In the main window and the check run, SIGTERM and SIGHUP (the session ending) end the
// program from the event loop, so that a save under way, which runs without one, completes first.

#include <functional>

namespace Quorvdat {

// Call once, with the application object made.
void EndOnTerminationSignals(std::function<void()> end);

} // namespace Quorvdat
