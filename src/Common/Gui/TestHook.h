// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test hook for end-to-end tests of the real program, compiled only into test builds (the
// CMake option QUORVEL_TEST_HOOK). It does nothing unless QUORVEL_TEST_SCRIPT is set:
//   QUORVEL_TEST_SCRIPT="btnIgn,yes,btnAck"  plays the user. Each modal form, when shown,
//       presses the button named by the next word that is not "yes" or "no" ("close" uses the
//       window's close box, as does running out of words); "yes" and "no" answer the Yes/No
//       questions in turn; "wait" keeps the form open until a line arrives on standard input.
//       A name the form has no button for is reported on standard error and ends the program
//       at once with UnknownButtonExitCode, saving nothing.
//       Every form and message box shown, and every window a second start brought to the
//       front, is written to standard output.
//   QUORVEL_TEST_TODAY="mm/dd/yyyy"  fixes today's date (only together with the script;
//       Common/TestToday.h).
//   QUORVEL_TEST_PRINT_TO="file.pdf"  confirms every print dialog with a printer that writes
//       that PDF file (only together with the script).

namespace Gui {

inline constexpr int UnknownButtonExitCode = 2;

// Call once, after SetUpApplication and before the first form is shown.
void InstallTestHookFromEnvironment();

} // namespace Gui
