// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The platform's conversion and input/output errors. They are thrown where they arise and
// end the user action in progress; the UI shows them in the standard error box.

#include <stdexcept>
#include <string>
#include <string_view>

namespace Common {

// A text that does not convert to a date or an integer.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failed open, read, write or close of a file. code is the platform's error number:
// 2 file not found, 5 access denied, 100 read beyond end of file, 101 disk full,
// anything else an errno value shown as "I/O error %d".
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int code);
    EInOutError(int code, const std::string& message);
    int code() const { return code_; }

    static constexpr int FileNotFound = 2;
    static constexpr int AccessDenied = 5;
    static constexpr int ReadBeyondEnd = 100;
    static constexpr int DiskFull = 101;

    // The error for a failed system call, from its errno.
    static EInOutError fromErrno(int err);

private:
    int code_;
};

// "'%s' is not a valid date" and "'%s' is not a valid integer value".
std::string InvalidDateMessage(std::string_view text);
std::string InvalidIntegerMessage(std::string_view text);

} // namespace Common
