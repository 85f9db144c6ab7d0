// SPDX-License-Identifier: GPL-3.0-or-later
// The UI benchmarks need a QApplication; offscreen unless a platform is asked for.

#include "Common/Gui/Application.h"
#include "Common/Gui/MessageBoxes.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Gui::SetUpApplication();
    // No box may wait for a user in the middle of a measurement.
    Gui::MessageBoxScript::enable();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
