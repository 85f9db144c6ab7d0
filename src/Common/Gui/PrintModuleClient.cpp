// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the printer: PrintDevice.h's functions, carried out by the module,
// which is loaded at the first of them.
#include "Common/Gui/PrintModule.h"

#include <stdexcept>

namespace Gui {
namespace {

const PrintModule*& loaded()
{
    static const PrintModule* module = nullptr;
    return module;
}

const PrintModule& printing()
{
    if (!loaded())
        loaded() = &Common::LoadModule<PrintModule, std::runtime_error>(PrintModuleFile, PrintModuleEntry);
    return *loaded();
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
    if (loaded())
        loaded()->releasePrintDevice();
}

} // namespace Gui
