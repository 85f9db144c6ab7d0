// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a data file of N reminders (1000 unless told) into the current directory.

#include "support/RecordFixtures.h"

#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    const int count = argc > 1 ? std::stoi(argv[1]) : Common::MaxReminders;
    std::vector<Common::TReminderRec> records;
    TestSupport::RecordFields fields;
    fields.frequency = Common::frMonthly;
    fields.notes = std::string(120, 'n');
    for (int i = 0; i < count; ++i) {
        fields.text = "Reminder number " + std::to_string(i + 1);
        records.push_back(TestSupport::MakeRecord(fields));
    }
    TestSupport::WriteDataFile(records);
    return 0;
}
