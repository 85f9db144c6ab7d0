// SPDX-License-Identifier: GPL-3.0-or-later
// Rebuilding the main window's list of a full table, against filling a bare table widget
// with the same 3000 texts.

#include "Common/Gui/RecordText.h"
#include "Common/ReminderTable.h"
#include "Unit1/MainWindow.h"
#include "support/RecordFixtures.h"

#include <QApplication>
#include <QTableWidget>
#include <benchmark/benchmark.h>

#include <string>

using namespace Common;

namespace {

void FillFullTable()
{
    RecCount = 0;
    for (int i = 1; i <= MaxReminders; ++i) {
        TestSupport::RecordFields fields;
        fields.text = "Reminder number " + std::to_string(i);
        fields.notes = "Notes of reminder " + std::to_string(i);
        Reminders[++RecCount] = TestSupport::MakeRecord(fields);
    }
}

// Between two rebuilds the event loop runs, as it does in the program.
void settle(benchmark::State& state)
{
    state.PauseTiming();
    QApplication::processEvents();
    state.ResumeTiming();
}

void BM_ShowReminderList(benchmark::State& state)
{
    // The window starts from a scratch directory, so no data file of the user is read.
    TestSupport::ScratchDirectory dir;
    Unit1::TfrmGrid window({QStringLiteral("quorvel")});
    window.show();
    QApplication::processEvents();
    FillFullTable();
    for (auto _ : state) {
        window.ShowReminderList();
        benchmark::DoNotOptimize(window.StringGrid1->rowCount());
        settle(state);
    }
    state.counters["TargetRatio"] = 1.2;
}
BENCHMARK(BM_ShowReminderList)->Unit(benchmark::kMillisecond);

void BM_ShowReminderList_Baseline(benchmark::State& state)
{
    FillFullTable();
    QTableWidget grid(0, 3);
    grid.show();
    QApplication::processEvents();
    for (auto _ : state) {
        grid.setRowCount(RecCount);
        for (int slot = 1; slot <= RecCount; ++slot) {
            const TReminderRec& rec = Reminders[slot];
            grid.setItem(slot - 1, 0, new QTableWidgetItem(Gui::FromRecord(rec.ReminderText.view())));
            grid.setItem(slot - 1, 1, new QTableWidgetItem(Gui::FromRecord(rec.StartDate.view())));
            grid.setItem(slot - 1, 2, new QTableWidgetItem(Gui::FromRecord(rec.Notes.view())));
        }
        benchmark::DoNotOptimize(grid.rowCount());
        settle(state);
    }
}
BENCHMARK(BM_ShowReminderList_Baseline)->Unit(benchmark::kMillisecond);

} // namespace
