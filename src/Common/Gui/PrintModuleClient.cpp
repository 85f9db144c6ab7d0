// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the printer: PrintDevice.h's functions, carried out by the module,
// which is loaded at the first of them.
#include "Common/Gui/PrintModule.h"

#include <stdexcept>

namespace Gui {
namespace {

const PrintModule& printing()
{
    return Common::LoadModule<PrintModule, std::runtime_error>(PrintModuleFile, PrintModuleEntry);
}

} // namespace

bool ChoosePrintDevice(QWidget* parent, const QString& fileName, int lastPage,
                       const std::optional<PrintDialogAnswer>& answer)
{
    return printing().choosePrintDevice(parent, fileName, lastPage, answer);
}

void PrintSteps(const QString& title, const std::vector<PrintStep>& steps)
{
    Common::ModuleFailure failure;
    printing().printSteps(title, steps, failure);
    Common::ThrowFailure<std::runtime_error>(failure);
}

QRectF PrintableArea()
{
    return printing().printableArea();
}

void ReleasePrintDevice()
{
    // A printer never used is not loaded for this.
    if (const PrintModule* module = Common::LoadedModule<PrintModule>())
        module->releasePrintDevice();
}

} // namespace Gui
