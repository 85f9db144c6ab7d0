// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The iCalendar commands and the sync, run before any window or display is needed. Every other
// argument is left to the start-up code.

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace Quorvdat {

// When the command line asks for --export-ics FILE (- for standard output) or --import-ics FILE,
// runs it on the data file and returns the exit code: 0 when it succeeded, 1 when it changed
// nothing. The report goes to out, failures to err. lockDataFile takes the data file's lock,
// the file lockFile, for the rest of the run; false when another Quorvel holds it, once it has
// said so on err. Otherwise returns nothing.
std::optional<int> RunCalendarCommand(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
                                      const std::string& lockFile, const std::function<bool()>& lockDataFile);

// When the command line asks for --sync [URL], takes the data file's lock (as lockDataFile
// above) and runs the sync program with the arguments; returns its exit code. Otherwise
// returns nothing.
std::optional<int> RunSyncCommand(int argc, const char* const argv[], std::ostream& err,
                                  const std::function<bool()>& lockDataFile);

} // namespace Quorvdat
