// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the running program's file is: the parts it loads or starts are found from there,
// never from the environment or the current directory.

#include <string>

namespace Common {

// The directory of the running program's file (/proc/self/exe), without a closing "/";
// empty when it cannot be read.
std::string ProgramDirectory();

} // namespace Common
