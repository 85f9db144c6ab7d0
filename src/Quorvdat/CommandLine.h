#pragma once
// The informational options --help and --version, answered before any window or display is
// needed. Every other argument is left to the start-up code.

#include <optional>
#include <ostream>

namespace Quorvdat {

// When the command line asks for --help or --version (the first of them wins, none after a
// "--"), writes the answer to out and returns the exit code; otherwise returns nothing.
std::optional<int> AnswerInfoOption(int argc, const char* const argv[], std::ostream& out);

} // namespace Quorvdat
