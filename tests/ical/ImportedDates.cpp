// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the dates of every reminder of ./Quorvdat.Dat from FROM to TO (yyyy-mm-dd), one
// "yyyy-mm-dd TEXT" line each: the dates a user sees the reminder on, for comparing an import
// with another calendar's view of the same file.

#include "Common/DateText.h"
#include "Common/NextOccurrence.h"
#include "support/RecordFixtures.h"

#include <cstdio>

using namespace Common;
using namespace std::chrono;

namespace {

Date isoDate(const char* text)
{
    int y = 0;
    unsigned m = 0, d = 0;
    std::sscanf(text, "%d-%u-%u", &y, &m, &d);
    return MakeDate(y, m, d);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: imported_dates FROM TO\n");
        return 2;
    }
    const Date from = isoDate(argv[1]), to = isoDate(argv[2]);
    for (const TReminderRec& r : TestSupport::ReadDataFile()) {
        const Date end = std::min(ParseDateText(r.EndDate.view()), to);
        for (std::optional<Date> d = ParseDateText(r.StartDate.view()); d && *d <= end;) {
            if (*d >= from) {
                const year_month_day ymd(*d);
                std::printf("%04d-%02u-%02u %s\n", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()),
                            r.ReminderText.str().c_str());
            }
            const auto next = NextRuleDate(r, *d);
            d = next && *next > *d ? next : std::nullopt;
        }
    }
    return 0;
}
