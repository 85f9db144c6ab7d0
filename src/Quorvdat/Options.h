// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options the program file answers by itself, before it loads anything for a window:
// --help, --version, and an option nobody knows.

#include <optional>
#include <ostream>

namespace Quorvdat {

// True when the command line names one of the options below or a command of CommandLine.h
// (none after a "--"): they come before everything else, and the streams they write to are
// made only for them.
bool NamesConsoleCommand(int argc, const char* const argv[]);

// When the command line holds an "--option" that neither Quorvel nor Qt knows, one of the
// sync's own options without --sync, or two commands (none after a "--"), says so in one line on err and
// returns the exit code 2; otherwise returns nothing.
std::optional<int> RefuseUnknownOption(int argc, const char* const argv[], std::ostream& err);

// When the command line asks for --help or --version (the first of them wins, none after a
// "--"), writes the answer to out and returns the exit code; otherwise returns nothing.
std::optional<int> AnswerInfoOption(int argc, const char* const argv[], std::ostream& out);

} // namespace Quorvdat
