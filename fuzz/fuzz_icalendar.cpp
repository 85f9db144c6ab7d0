// SPDX-License-Identifier: GPL-3.0-or-later
// The iCalendar import on arbitrary text. Properties: it either refuses the text as a whole or
// gives reminders that every part of the program can take (real dates, known codes, a version
// the loader accepts, live); every event it takes as one time or leaves out is reported; and
// the reminders exported and imported again keep every field that means something.

#include "FuzzSupport.h"

#include "Common/DateText.h"
#include "Common/CalendarMapping.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace Common;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Local dates of date-times must not depend on the machine.
    ::setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CalendarImport first;
    try {
        first = ParseCalendar(text, "fuzz.ics");
    } catch (const ECalendarError&) {
        return 0;
    }
    FUZZ_CHECK(first.lines.size() >= std::size_t(first.oneTime + first.skipped));
    FUZZ_CHECK(int(first.reminders.size()) >= first.oneTime);
    for (const TReminderRec& r : first.reminders) {
        FUZZ_CHECK(!r.isDeleted());
        FUZZ_CHECK(r.RecVersion == 2 || r.RecVersion == 3);
        FUZZ_CHECK(r.ReminderType <= rtMoneyReminder);
        FUZZ_CHECK(r.Frequency <= frNTimesPerMonth);
        FUZZ_CHECK(TryParseDateText(r.StartDate.view()).has_value());
        FUZZ_CHECK(TryParseDateText(r.EndDate.view()).has_value());
    }

    const CalendarExport exported = ExportCalendar(first.reminders, 0);
    const CalendarImport again = ParseCalendar(exported.text, "again.ics");
    FUZZ_CHECK(again.reminders.size() + exported.skipped.size() == first.reminders.size());
    FUZZ_CHECK(again.oneTime == 0 && again.skipped == 0);
    if (exported.skipped.empty())
        for (std::size_t i = 0; i < first.reminders.size(); ++i)
            FUZZ_CHECK(FuzzSupport::SameMeaning(first.reminders[i], again.reminders[i]));
    return 0;
}
