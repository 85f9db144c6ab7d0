// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/CalendarFile.h"

#include "Common/Errors.h"
#include "Common/FileAccess.h"

namespace Common {

std::string ReadCalendarFile(const std::string& path)
{
    try {
        // No limit of its own yet: a calendar is read whole.
        FileContents file = ReadBounded(path, std::string().max_size());
        if (file.readError != 0)
            throw EInOutError::fromErrno(file.readError);
        return std::move(file.bytes);
    } catch (const ENotRegularFile&) {
        throw ECalendarError("Cannot read " + path + ": it is not a file");
    } catch (const EInOutError& e) {
        throw ECalendarError("Cannot read " + path + ": " + e.what());
    }
}

void WriteCalendarFile(const std::string& path, std::string_view text)
{
    AtomicWriter(path).replace(text);
}

} // namespace Common
