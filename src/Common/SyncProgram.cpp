// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/SyncProgram.h"

#include "Common/ProgramFile.h"
#include "Common/TerminationSignals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Finds the sync executable, starts it with this process's environment and blocks until it ends,
// turning the result into an exit code. Its pid is registered for signal passing only between the
// spawn and the end of the wait.
extern char** environ;

namespace Common {

std::string SyncProgramPath()
{
    const std::string dir = ProgramDirectory();
    if (dir.empty())
        return {};
    for (const std::string& candidate : {dir + "/quorvel-sync", dir + "/../libexec/quorvel/quorvel-sync"})
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return {};
}

int RunSyncProgram(const std::vector<std::string>& arguments)
{
    const std::string program = SyncProgramPath();
    if (program.empty()) {
        std::fputs("quorvel: the sync program quorvel-sync is not installed beside quorvel\n", stderr);
        return 1;
    }
    // The array borrows its pointers from arguments, and posix_spawn needs the closing null
    // pointer.
    std::vector<char*> argv{const_cast<char*>("quorvel")};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Text still buffered here would otherwise appear after the child's output on the same stream.
    std::fflush(stdout);
    pid_t pid = 0;
    if (const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); error != 0) {
        std::fprintf(stderr, "quorvel: cannot start %s: %s\n", program.c_str(), std::strerror(error));
        return 1;
    }
    PassTerminationSignalsTo(pid);
    int status = 0;
    // An interrupted wait has not reaped the child, so it is repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the pid may be reused, so no later signal may go to it.
    PassTerminationSignalsTo(0);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    std::fputs("quorvel: the sync was stopped before it ended; the next sync takes up from what was saved\n", stderr);
    return 1;
}

} // namespace Common
