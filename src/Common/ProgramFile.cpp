// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/ProgramFile.h"

#include <climits>
#include <unistd.h>

namespace Common {

// Resolves the /proc/self/exe link and cuts the path at its last slash.
std::string ProgramDirectory()
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminating zero, so n sets the length.
    std::string dir(self, std::size_t(n));
    dir.erase(dir.rfind('/'));
    return dir;
}

} // namespace Common
