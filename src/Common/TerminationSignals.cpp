// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Common {
namespace {

volatile std::sig_atomic_t noted = 0;
volatile std::sig_atomic_t passTo = 0;   // a process id
int notice[2] = {-1, -1};

void note(int signal)
{
    const int saved = errno;
    noted = 1;
    if (passTo > 0)
        ::kill(passTo, signal);
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(notice[1], &byte, 1);
    errno = saved;
}

} // namespace

void NoteTerminationSignals()
{
    // Without a pipe nothing could wake an event loop: the signals then end the program at once.
    static const bool installed = [] {
        if (::pipe2(notice, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        struct sigaction action = {};
        action.sa_handler = note;
        sigemptyset(&action.sa_mask);
        // A write or fsync of a save goes on where the signal found it.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGHUP, &action, nullptr);
        return true;
    }();
    (void)installed;
}

bool TerminationNoted()
{
    return noted != 0;
}

int TerminationNoticeFd()
{
    return notice[0];
}

void PassTerminationSignalsTo(pid_t child)
{
    passTo = child;
    // One noted before the child was known goes on now.
    if (child > 0 && noted)
        ::kill(child, SIGTERM);
}

} // namespace Common
