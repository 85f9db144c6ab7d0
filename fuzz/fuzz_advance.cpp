// AdvanceReminder on an arbitrary record (the first 384 bytes of the input) on an arbitrary day
// (the next 4). Properties: a bad date leaves the record as it was; otherwise only StartDate
// and Deleted change, a StartDate it wrote parses and is NextDate, LastDate is the end date,
// and the reminder is finished exactly when the new date lies past the end date or there is
// no new date.

#include "FuzzSupport.h"

#include "Common/DateText.h"
#include "Common/Errors.h"
#include "Common/NextOccurrence.h"
#include "Common/ReminderTable.h"

#include <cstdint>
#include <cstring>
#include <optional>

using namespace Common;

namespace {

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
    TReminderRec before{};
    std::memcpy(&before, data, std::min(size, RecordSize));
    SetTodayForTesting(size >= RecordSize + 4 ? dayFrom(data + RecordSize) : MakeDate(2025, 1, 5));
    before.Deleted = 0;
    RecCount = 1;
    Reminders[1] = before;

    const std::optional<Date> start = TryParseDateText(before.StartDate.view());
    try {
        AdvanceReminder(1);
    } catch (const EConvertError&) {
        FUZZ_CHECK(std::memcmp(&Reminders[1], &before, RecordSize) == 0);
        return 0;
    }
    const TReminderRec& after = Reminders[1];
    const Date base = before.ReminderType == rtTaskReminder ? Today() : *start;
    const std::optional<Date> end = TryParseDateText(before.EndDate.view());
    FUZZ_CHECK(end && LastDate == *end);
    FUZZ_CHECK(FuzzSupport::OnlyDateAndMarkDiffer(before, after));

    const bool rewritten = !(after.StartDate == before.StartDate.view());
    const std::optional<Date> stored = TryParseDateText(after.StartDate.view());
    // Only a task's date is not read, so only a task may keep a date text that does not parse.
    FUZZ_CHECK(stored || (!rewritten && before.ReminderType == rtTaskReminder));
    if (rewritten)
        FUZZ_CHECK(NextDate == *stored);
    else
        FUZZ_CHECK(NextDate == base || NextDate == stored);

    if (NextDate > LastDate)
        FUZZ_CHECK(after.Deleted == 1);
    else if (after.Deleted != 0)
        FUZZ_CHECK(!rewritten && NextDate == base);   // finished for want of a next date
    return 0;
}
