// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test hook's fixed today, compiled only into test builds (the CMake option
// QUORVEL_TEST_HOOK), on its own so that what the program decides before it loads its
// windows sees it too:
//   QUORVEL_TEST_TODAY="mm/dd/yyyy"  fixes today's date, only together with QUORVEL_TEST_SCRIPT
//   (Common/Gui/TestHook.h).

namespace Common {

void FixTodayFromEnvironment();

} // namespace Common
