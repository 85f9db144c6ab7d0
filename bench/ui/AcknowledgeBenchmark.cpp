// SPDX-License-Identifier: GPL-3.0-or-later
// Acknowledge in the main window over a full list, again and again on the row in its middle,
// against moving the same reminder on and saving the same file without a window. The row stays
// put, so what is measured is the command and the list shown again, not scrolling.

#include "Common/NextOccurrence.h"
#include "Common/ReminderTable.h"
#include "Common/SharedState.h"
#include "Unit1/MainWindow.h"
#include "support/RecordFixtures.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace Common;

namespace {

// A full table of weekly reminders, written as the data file in the current directory.
void WriteFullDataFile()
{
    std::vector<TReminderRec> records;
    TestSupport::RecordFields fields;
    fields.frequency = frWeekly;
    fields.start = "01/15/2027";
    // Far enough that no run of the benchmark finishes the reminder and so moves the rows.
    fields.end = "12/31/9999";
    for (int i = 1; i <= MaxReminders; ++i) {
        fields.text = "Reminder number " + std::to_string(i);
        fields.notes = "Notes of reminder " + std::to_string(i);
        records.push_back(TestSupport::MakeRecord(fields));
    }
    TestSupport::WriteDataFile(records);
}

// What the user waits for: the command, the save and the list shown again.
void BM_Acknowledge(benchmark::State& state)
{
    TestSupport::ScratchDirectory dir;
    WriteFullDataFile();
    Unit1::TfrmGrid window({QStringLiteral("quorvel")});
    window.show();
    QApplication::processEvents();
    if (window.RowCount() != MaxReminders)
        state.SkipWithError("the list did not show the data file");
    window.SelectRow(MaxReminders / 2);
    QApplication::processEvents();
    for (auto _ : state) {
        window.btnAckClick();
        QApplication::processEvents();
    }
    state.counters["TargetRatio"] = 1.2;
}
BENCHMARK(BM_Acknowledge)->Unit(benchmark::kMillisecond);

void BM_Acknowledge_Baseline(benchmark::State& state)
{
    TestSupport::ScratchDirectory dir;
    WriteFullDataFile();
    LoadReminders();
    for (auto _ : state) {
        AdvanceReminder(MaxReminders / 2);
        SaveReminders();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_Acknowledge_Baseline)->Unit(benchmark::kMillisecond);

} // namespace
