// SPDX-License-Identifier: GPL-3.0-or-later
// AdvanceReminder on an arbitrary record (the first 384 bytes of the input) on an arbitrary day
// (the next 4), held to the same property as the random-record unit test.

#include "FuzzSupport.h"

#include "support/AdvanceProperty.h"

#include "Common/DateText.h"
#include "Common/Errors.h"
#include "Common/NextOccurrence.h"
#include "Common/ReminderTable.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

using namespace Common;

namespace {

// Turns the input into one live record in slot 1 and a current day, advances that slot once, and
// lets AdvanceViolation judge the result against the untouched copy. The day wraps over the
// 3652059 days from year 1 to 9999, so any four bytes give a valid date.
Date dayFrom(const std::uint8_t* bytes)
{
    std::uint32_t n;
    std::memcpy(&n, bytes, sizeof n);
    const Date first = MakeDate(1, 1, 1), last = MakeDate(9999, 12, 31);
    return first + std::chrono::days(n % std::uint32_t((last - first).count() + 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Zeroed first, so an input shorter than a record leaves the remaining fields at zero.
    TReminderRec before{};
    std::memcpy(&before, data, std::min(size, RecordSize));
    const Date today = size >= RecordSize + 4 ? dayFrom(data + RecordSize) : MakeDate(2025, 1, 5);
    SetTodayForTesting(today);
    // Cleared before the copy into the table, so that the slot and the copy it is judged against
    // start out equal.
    before.Deleted = 0;
    RecCount = 1;
    Reminders[1] = before;

    bool threw = false;
    try {
        AdvanceReminder(1);
    } catch (const EConvertError&) {
        threw = true;
    }
    const std::string violation = TestSupport::AdvanceViolation(before, Reminders[1], today, threw);
    if (!violation.empty()) {
        std::fprintf(stderr, "start '%s', end '%s', today %s, now '%s'\n", before.StartDate.str().c_str(),
                     before.EndDate.str().c_str(), FormatDateText(today).c_str(),
                     Reminders[1].StartDate.str().c_str());
        FuzzSupport::Fail(violation.c_str(), __FILE__, __LINE__);
    }
    return 0;
}
