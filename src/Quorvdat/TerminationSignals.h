// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGTERM and SIGHUP (the session ending) end the program as Exit does. The handler only
// notes the signal in a pipe; `end` runs from the event loop, so a save under way, which runs
// without one, completes first.

#include <functional>

namespace Quorvdat {

// Call once, with the application object made.
void EndOnTerminationSignals(std::function<void()> end);

} // namespace Quorvdat
