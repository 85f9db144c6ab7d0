// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printing as the program's module libquorvel-print.so, so that only a print loads Qt's
// printing library: the table of functions its one entry point gives, those of PrintDevice.h.

#include "Common/Gui/PrintDevice.h"
#include "Common/PrivateModule.h"

namespace Gui {

inline constexpr char PrintModuleFile[] = "libquorvel-print.so";
inline constexpr char PrintModuleEntry[] = "quorvel_print_module";

struct PrintModule {
    bool (*choosePrintDevice)(QWidget* parent, const QString& fileName, int lastPage,
                              const std::optional<PrintDialogAnswer>& answer);
    void (*printSteps)(const QString& title, const std::vector<PrintStep>& steps, Common::ModuleFailure& failure);
    QRectF (*printableArea)();
    void (*releasePrintDevice)();
};

} // namespace Gui

extern "C" __attribute__((visibility("default"))) const Gui::PrintModule* quorvel_print_module();
