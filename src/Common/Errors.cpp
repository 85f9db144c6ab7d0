// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Errors.h"

#include <cerrno>

namespace Common {
namespace {

// Builds input/output errors from either a platform number or an errno, and the texts for failed
// conversions. fromErrno maps the errno values it knows to platform numbers, whose text messageFor
// then supplies through the one-argument constructor. Other errno values keep their own number and
// bring their own message.
std::string messageFor(int code)
{
    switch (code) {
    case EInOutError::FileNotFound: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case EInOutError::AccessDenied: return "File access denied";
    case EInOutError::ReadBeyondEnd: return "Read beyond end of file";
    case EInOutError::DiskFull: return "Disk full";
    default: return "I/O error " + std::to_string(code);
    }
}

} // namespace

EInOutError::EInOutError(int code) : EInOutError(code, messageFor(code)) {}

EInOutError::EInOutError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

EInOutError EInOutError::fromErrno(int err)
{
    switch (err) {
    case ENOENT: return EInOutError(FileNotFound);
    case ENOTDIR: return EInOutError(3);
    case EMFILE:
    case ENFILE: return EInOutError(4);
    // A read-only file system, a directory and a program being executed all count as denied
    // access, just like missing permission.
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return EInOutError(AccessDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return EInOutError(DiskFull);
    // The message is passed in because errno and platform numbers overlap: EIO is 5 on Linux, and
    // messageFor(5) would say "File access denied".
    default: return EInOutError(err, "I/O error " + std::to_string(err));
    }
}

namespace {

// "'text'" followed by the rest; built by appending (GCC 12 mis-warns on "'" + string).
std::string quoted(std::string_view text, std::string_view rest)
{
    std::string message;
    message.reserve(text.size() + rest.size() + 2);
    message.append(1, '\'').append(text).append(1, '\'').append(rest);
    return message;
}

} // namespace

std::string InvalidDateMessage(std::string_view text)
{
    return quoted(text, " is not a valid date");
}

std::string InvalidIntegerMessage(std::string_view text)
{
    return quoted(text, " is not a valid integer value");
}

} // namespace Common
