// SPDX-License-Identifier: GPL-3.0-or-later
// The module's side: the printer linked in, its errors handed back as data.
#include "Common/Gui/PrintModule.h"

namespace Gui {
namespace {

void printSteps(const QString& title, const std::vector<PrintStep>& steps, Common::ModuleFailure& failure)
{
    Common::CatchFailure(failure, [&] { PrintSteps(title, steps); });
}

constexpr PrintModule Functions{ChoosePrintDevice, printSteps, PrintableArea, ReleasePrintDevice};

} // namespace
} // namespace Gui

const Gui::PrintModule* quorvel_print_module()
{
    return &Gui::Functions;
}
