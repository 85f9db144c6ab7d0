// SPDX-License-Identifier: GPL-3.0-or-later
// The check run's catch-up of an arbitrary Event Notice (its rule, interval, chosen days, notice
// days and end date from the first 384 bytes of the input) on an arbitrary day (the next 4),
// started up to ten thousand years before it (the next 4): it must leave the record and the
// working dates exactly as one AdvanceReminder call per occurrence does.

#include "FuzzSupport.h"

#include "support/CatchUpOracle.h"

#include "Common/DateText.h"
#include "Common/Record.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

using namespace Common;

namespace {

// The one-by-one walk is the slow side; a walk this long still runs in a fraction of a second.
constexpr std::int64_t MaxCalls = 50000;

std::uint32_t word(const std::uint8_t* data, std::size_t size, std::size_t at)
{
    std::uint32_t n = 0;
    if (size >= at + sizeof n)
        std::memcpy(&n, data + at, sizeof n);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TReminderRec rec{};
    std::memcpy(&rec, data, std::min(size, RecordSize));
    rec.Deleted = 0;
    if (rec.ReminderType == rtTaskReminder)   // a task moves on from today; it is never caught up
        rec.ReminderType = rtEventNotice;

    const Date first = MakeDate(1, 1, 1), last = MakeDate(9999, 12, 31);
    const Date today = first + std::chrono::days(word(data, size, RecordSize) % std::uint32_t((last - first).count() + 1));
    std::int64_t back = word(data, size, RecordSize + 4) % 3652425;   // up to ten thousand years
    // Cut to what the walk manages: the record still runs, only from nearer.
    back = std::min({back, (today - first).count(), MaxCalls * TestSupport::ShortestStep(rec)});
    rec.StartDate = FormatDateText(today - std::chrono::days(back));
    if (!TryParseDateText(rec.EndDate.view()))
        rec.EndDate = "12/31/9999";

    const std::string mismatch = TestSupport::CatchUpMismatch(rec, today, MaxCalls);
    if (!mismatch.empty() && mismatch != "too long") {
        std::fprintf(stderr, "frequency %d, interval %d, notice %d, start '%s', end '%s', today %s:%s\n",
                     int(rec.Frequency), int(rec.FreqInt), int(rec.NoticeDays), rec.StartDate.str().c_str(),
                     rec.EndDate.str().c_str(), FormatDateText(today).c_str(), mismatch.c_str());
        FuzzSupport::Fail("the catch-up ends where the one-by-one walk ends", __FILE__, __LINE__);
    }
    return 0;
}
