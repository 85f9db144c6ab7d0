// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGTERM and SIGHUP (the session ending) end the program as Exit does, where the program
// chooses: the handler only notes the signal, so that a save under way completes first and
// nothing is left half done.

#include <sys/types.h>

namespace Common {

// From now on SIGTERM and SIGHUP are noted instead of ending the program (where no pipe can be
// made for them, they end it at once, as before). Later calls do nothing.
void NoteTerminationSignals();

// Whether one has been noted.
bool TerminationNoted();

// Readable once one has been noted, for an event loop to wake on; -1 when there is none.
// Whoever watches it drains it.
int TerminationNoticeFd();

// While a child does the work, the signals noted go on to it too, so that it ends the same
// way; 0 for none.
void PassTerminationSignalsTo(pid_t child);

} // namespace Common
