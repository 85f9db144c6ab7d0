// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one function the program's private library exports: the program from its command line
// on, for everything the program file does not answer by itself. It returns the exit code.

namespace Quorvdat {

inline constexpr char GuiEntryName[] = "quorvel_gui_main";
using GuiEntry = int(int argc, char* argv[]);

} // namespace Quorvdat

extern "C" __attribute__((visibility("default"))) Quorvdat::GuiEntry quorvel_gui_main;
