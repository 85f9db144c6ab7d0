// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reminders the start-up benchmark's data file holds, row by row as the list shows them,
// shared by the file's writer and the baseline that builds the same window without a file.

#include <string>

namespace StartupBench {

inline std::string RowText(int row) { return "Reminder number " + std::to_string(row); }
inline const std::string RowDate = "01/15/2025";
inline const std::string RowNotes(120, 'n');

} // namespace StartupBench
