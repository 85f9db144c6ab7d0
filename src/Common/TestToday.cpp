// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/TestToday.h"

#include "Common/DateText.h"

#include <cstdlib>

namespace Common {

// Sets the day only when QUORVEL_TEST_SCRIPT exists, even empty, and the text parses; otherwise
// today's date is left alone.
void FixTodayFromEnvironment()
{
    if (!std::getenv("QUORVEL_TEST_SCRIPT"))
        return;
    const char* today = std::getenv("QUORVEL_TEST_TODAY");
    if (auto day = TryParseDateText(today ? today : ""))
        SetTodayForTesting(day);
}

} // namespace Common
