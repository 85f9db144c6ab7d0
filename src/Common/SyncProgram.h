// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sync runs in a program of its own, quorvel-sync, so that Quorvel loads the network
// libraries only when it syncs. Its arguments are Quorvel's: --sync [URL] and its options.

#include <string>
#include <vector>

namespace Common {

// quorvel-sync beside the running program (a build tree), else in ../libexec/quorvel/ from it
// (an installed one); empty when there is none.
std::string SyncProgramPath();

// Runs quorvel-sync with the arguments on this program's standard streams and waits for it:
// its exit code, or 1 when it could not start or was killed (with a line on standard error).
int RunSyncProgram(const std::vector<std::string>& arguments);

} // namespace Common
