// SPDX-License-Identifier: GPL-3.0-or-later
// The program file answers by itself what needs no window: --help, --version, an unknown
// option, and --notify with nothing to show, which the daily timer and every login run. It
// links the core alone; the windows, the check run and the iCalendar commands are in the
// program's private library, loaded only for them.

#include "Common/ProgramFile.h"
#include "Quorvdat/DueToday.h"
#include "Quorvdat/GuiEntry.h"
#include "Quorvdat/Options.h"
#ifdef QUORVEL_TEST_HOOK
#include "Common/TestToday.h"
#endif

#include <dlfcn.h>
#include <ext/stdio_sync_filebuf.h>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

// The library is found where the install put it relative to the program file, never through
// the environment or the current directory.
int runGuiLibrary(int argc, char* argv[])
{
    const std::string dir = Common::ProgramDirectory();
    const std::string path = dir + '/' + QUORVEL_GUI_LIBRARY;
    void* library = dir.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* entry = library ? reinterpret_cast<Quorvdat::GuiEntry*>(::dlsym(library, Quorvdat::GuiEntryName)) : nullptr;
    if (!entry) {
        const char* why = dir.empty() ? "the program's own file cannot be read" : ::dlerror();
        std::fprintf(stderr, "quorvel: cannot load the program's library: %s\n", why);
        return 1;
    }
    return entry(argc, argv);
}

} // namespace

int main(int argc, char* argv[])
{
    if (Quorvdat::NamesConsoleCommand(argc, argv)) {
        // Made only here: <iostream>'s streams would be set up at every start.
        __gnu_cxx::stdio_sync_filebuf<char> outBuffer(stdout), errBuffer(stderr);
        std::ostream out(&outBuffer), err(&errBuffer);
        if (const auto code = Quorvdat::RefuseUnknownOption(argc, argv, err))
            return *code;
        if (const auto code = Quorvdat::AnswerInfoOption(argc, argv, out))
            return *code;
    } else if (Quorvdat::NotifyRequested(argc, argv)) {
        // With nothing due the program ends here, having loaded no more than the C++ library.
#ifdef QUORVEL_TEST_HOOK
        Common::FixTodayFromEnvironment();
#endif
        if (Quorvdat::ReadDueToday().quiet())
            return 0;
    }
    return runGuiLibrary(argc, argv);
}
