// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz targets' starting inputs that hold records (fuzz_load, fuzz_advance,
// fuzz_catchup, fuzz_checkrun) from the record layout itself, so they can be rebuilt when it
// changes.
//   make_fuzz_corpus DIR          writes DIR/<target>/<name>
//   make_fuzz_corpus --check DIR  exits 1 when a file in DIR differs from what it would write

#include "support/RecordFixtures.h"

#include "Common/DateText.h"
#include "Common/Record.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace Common;
using TestSupport::MakeRecord;
using TestSupport::RecordBytes;

namespace {

// Builds a fixed list of named byte strings in memory, which main then either writes out one file
// each or compares with the files already there. Records come from MakeRecord, get odd bytes or
// chosen days set by hand where a case needs them, and are joined with the 4-byte words their
// target reads at fixed offsets. Target and name together form the path, so each pair must stay
// unique.
struct Input {
    const char* target;
    const char* name;
    std::string bytes;
};

// Gives the bytes in the machine's own order, because the targets copy them straight back into an
// integer.
std::string U32(std::uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// fuzz_advance reads its day as a count from 01/01/0001, fuzz_checkrun from 01/01/1990.
std::string DaysSince(int year, const char* date)
{
    // A date before the base year would wrap to a huge unsigned count. 01/05/2025 counted from
    // 1990 gives 12788, below the 60 * 366 at which fuzz_checkrun wraps, so the target gets that
    // very day back.
    return U32(std::uint32_t((ParseDateText(date) - MakeDate(year, 1, 1)).count()));
}

std::vector<Input> Inputs()
{
    TReminderRec gym = MakeRecord({.text = "Gym", .start = "01/06/2025", .frequency = frNTimesPerWeek,
                                   .type = rtTaskReminder});
    // The 7 is a flag byte that is neither 0 nor 1.
    const std::uint8_t oddWeekDays[] = {1, 0, 1, 0, 0, 0, 7};
    for (int i = 1; i <= 7; ++i)
        gym.WeekDays[i] = oddWeekDays[i - 1];
    // Day 1 gets 0, day 2 gets 1 and day 31 gets 30, so only the first byte is zero.
    for (int d = 1; d <= 31; ++d)
        gym.MonthDays[d] = std::uint8_t(d - 1);

    TReminderRec longLengths = MakeRecord({.text = std::string(50, 'x'), .start = "13/45/20x5", .end = "",
                                           .freqInt = -1, .noticeDays = 2147483647});
    // Set after MakeRecord, so that the length byte claims 255 characters where the text given has
    // 50.
    longLengths.ReminderText.len = 255;

    TReminderRec monthDays = MakeRecord({.start = "04/30/2025", .frequency = frNTimesPerMonth});
    monthDays.MonthDays[15] = monthDays.MonthDays[31] = 1;
    TReminderRec weekDays = MakeRecord({.start = "03/07/2024", .frequency = frNTimesPerWeek, .type = rtTaskReminder});
    weekDays.WeekDays[1] = weekDays.WeekDays[4] = 1;   // Sunday, Wednesday
    // Starts five days after the check run's 01/05/2025, inside its own notice of 10 days.
    TReminderRec soon = MakeRecord({.text = "Soon", .start = "01/10/2025", .frequency = frNTimesPerWeek,
                                    .noticeDays = 10});
    soon.WeekDays[1] = soon.WeekDays[2] = 1;

    auto advance = [](const char* name, const TReminderRec& r, const char* today) {
        return Input{"fuzz_advance", name, RecordBytes({r}) + DaysSince(1, today)};
    };
    // The start date comes from the distance: the record's own is overwritten.
    auto catchUp = [](const char* name, const TReminderRec& r, const char* today, std::uint32_t daysBack) {
        // The order is fixed by fuzz_catchup: the record, then the day at offset 384, then the
        // distance at 388.
        return Input{"fuzz_catchup", name, RecordBytes({r}) + DaysSince(1, today) + U32(daysBack)};
    };
    // Used with a start of 02/29/1896: four years on, 1900 is no leap year and has no such day.
    TReminderRec leapDays = MakeRecord({.frequency = frEveryNYears, .type = rtEventNotice, .freqInt = 4});
    // Its case starts 19 days before 03/01/2025, on 02/10/2025, in a February that has neither of
    // the chosen days.
    TReminderRec noticeOfMonthDays = MakeRecord({.frequency = frNTimesPerMonth, .type = rtEventNotice, .noticeDays = 5});
    noticeOfMonthDays.MonthDays[29] = noticeOfMonthDays.MonthDays[30] = 1;
    auto checkRun = [](const char* name, std::uint32_t answers, const std::vector<TReminderRec>& records) {
        // Here the two words come first, since the target takes everything after byte 8 as
        // records. The second seeds the scripted user's number generator; it is not itself a list
        // of answers.
        return Input{"fuzz_checkrun", name, DaysSince(1990, "01/05/2025") + U32(answers) + RecordBytes(records)};
    };
    // The damaged tail makes 384 + 100 bytes, so one whole record loads before the read runs out.
    // The wrong version sits in the second record, past one that the loader's version check
    // accepts.
    return {
        {"fuzz_load", "empty", ""},
        {"fuzz_load", "three-records",
         RecordBytes({MakeRecord({.text = "Mum's birthday", .start = "03/07/2024", .frequency = frAnnually,
                                  .type = rtEventNotice, .noticeDays = 14, .notes = "Flowers\r\nCard"}),
                      MakeRecord({.text = "Rent", .start = "2/29/2024", .frequency = frLastDayOfMonth,
                                  .type = rtMoneyReminder, .version = 2, .deleted = 2}),
                      gym})},
        {"fuzz_load", "damaged-tail",
         RecordBytes({MakeRecord({.text = "Tax", .start = "04/15/2025", .frequency = frEveryNDays, .freqInt = 90})})
             + std::string(100, '\x55')},
        {"fuzz_load", "long-lengths", RecordBytes({longLengths})},
        {"fuzz_load", "wrong-version",
         RecordBytes({MakeRecord({.text = "Old"}), MakeRecord({.text = "Older", .version = 1})})},

        advance("every-n-past-end", MakeRecord({.start = "12/01/2029", .frequency = frEveryNDays, .freqInt = 45}),
                "12/01/2029"),
        advance("last-day-feb", MakeRecord({.start = "2/29/2024", .frequency = frLastDayOfMonth, .type = rtMoneyReminder}),
                "02/29/2024"),
        advance("month-days", monthDays, "04/30/2025"),
        advance("monthly-jan-31", MakeRecord({.start = "01/31/2024", .frequency = frMonthly}), "01/31/2024"),
        advance("weekdays-task", weekDays, "03/09/2024"),

        catchUp("monthly-jan-31", MakeRecord({.frequency = frMonthly, .type = rtEventNotice}), "12/21/2026",
                std::uint32_t((ParseDateText("12/21/2026") - ParseDateText("01/31/1026")).count())),
        catchUp("weekly-ended", MakeRecord({.end = "06/30/2026", .frequency = frWeekly, .type = rtEventNotice}),
                "12/21/2026", 3000),
        catchUp("leap-day-every-4-years", leapDays, "12/21/2026",
                std::uint32_t((ParseDateText("12/21/2026") - ParseDateText("02/29/1896")).count())),
        catchUp("month-days-with-notice", noticeOfMonthDays, "03/01/2025", 19),

        checkRun("bad-date", 2, {MakeRecord({.text = "Fine", .start = "01/05/2025"}),
                                 MakeRecord({.text = "Broken", .start = "13/45/2025"})}),
        checkRun("expired-and-deleted", 7, {MakeRecord({.text = "Old", .start = "01/01/2020", .end = "12/31/2024"}),
                                            MakeRecord({.text = "Gone", .start = "01/05/2025", .deleted = 1}),
                                            soon}),
        checkRun("nothing-due", 0, {MakeRecord({.text = "Later", .start = "06/01/2025"})}),
        checkRun("two-due", 1, {MakeRecord({.text = "Rent", .start = "01/05/2025", .frequency = frMonthly,
                                            .type = rtMoneyReminder}),
                                MakeRecord({.text = "Birthday", .start = "01/01/2025", .frequency = frAnnually,
                                            .type = rtEventNotice, .noticeDays = 7})}),
    };
}

} // namespace

int main(int argc, char* argv[])
{
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    int differing = 0;
    for (const Input& input : Inputs()) {
        const std::filesystem::path path = dir / input.target / input.name;
        if (check) {
            // The fuzz_load case "empty" has no bytes, so contents alone may not tell an empty
            // file from an absent one; the regular-file test does. Files in DIR that the list does
            // not name go unnoticed.
            if (TestSupport::ReadFile(path) != input.bytes || !std::filesystem::is_regular_file(path)) {
                std::fprintf(stderr, "%s differs from what this program writes\n", path.c_str());
                ++differing;
            }
            continue;
        }
        std::filesystem::create_directories(path.parent_path());
        TestSupport::WriteFile(path, input.bytes);
        // Reading back catches a write that failed or fell short; the run stops there and leaves
        // the earlier files in place.
        if (TestSupport::ReadFile(path) != input.bytes) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
    }
    // Only a check raises the count, and it goes through the whole list first, so one run reports
    // every difference.
    return differing == 0 ? 0 : 1;
}
