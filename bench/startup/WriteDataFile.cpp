// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a data file of N reminders (1000 unless told) into the current directory. Given a
// number of weeks W as well, they are weekly Event Notices dated W to W + 49 weeks before
// tomorrow, so that a check run today has every one to catch up and none to show.

#include "FirstRows.h"
#include "support/RecordFixtures.h"

#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    const int count = argc > 1 ? std::stoi(argv[1]) : Common::MaxReminders;
    const int weeksBack = argc > 2 ? std::stoi(argv[2]) : -1;
    std::vector<Common::TReminderRec> records;
    TestSupport::RecordFields fields;
    fields.frequency = Common::frMonthly;
    fields.start = StartupBench::RowDate;
    fields.notes = StartupBench::RowNotes;
    if (weeksBack >= 0) {
        fields.frequency = Common::frWeekly;
        fields.type = Common::rtEventNotice;
        fields.end = "12/31/9999";
    }
    const Common::Date tomorrow = Common::Today() + std::chrono::days(1);
    for (int i = 0; i < count; ++i) {
        fields.text = StartupBench::RowText(i + 1);
        if (weeksBack >= 0)
            fields.start = Common::FormatDateText(tomorrow - std::chrono::weeks(weeksBack + i % 50));
        records.push_back(TestSupport::MakeRecord(fields));
    }
    TestSupport::WriteDataFile(records);
    return 0;
}
