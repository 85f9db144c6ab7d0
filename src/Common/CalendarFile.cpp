// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/CalendarFile.h"

#include "Common/Errors.h"
#include "Common/ReminderTable.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Common {

std::string ReadCalendarFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw ECalendarError("Cannot read " + path + ": " + EInOutError::fromErrno(errno).what());
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ECalendarError("Cannot read " + path + ": it is not a file");
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw ECalendarError("Cannot read " + path + ": " + EInOutError::fromErrno(err).what());
        }
        if (n == 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return text;
}

void WriteCalendarFile(const std::string& path, std::string_view text)
{
    std::string tempName = path + ".XXXXXX";
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        throw EInOutError::fromErrno(errno);
    try {
        if (::fchmod(fd, 0666 & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }()) != 0)
            throw EInOutError::fromErrno(errno);
        WriteAll(fd, text.data(), text.size());
        if (::fsync(fd) != 0)
            throw EInOutError::fromErrno(errno);
    } catch (...) {
        ::close(fd);
        ::unlink(tempName.c_str());
        throw;
    }
    if (::close(fd) != 0 || ::rename(tempName.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempName.c_str());
        throw EInOutError::fromErrno(err);
    }
}

} // namespace Common
