// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/CalendarFile.h"

#include "Common/Errors.h"
#include "Common/FileAccess.h"

namespace Common {

// Guards, reads and writes calendar files. The guard compares file identities, not path texts, and
// accepts a path for which IdentityOf gives nothing. WriteCalendarFile does not call it, so an
// export must run it first.
void RefuseDataFileAsCalendar(const std::string& path, const std::string& dataFile, const std::string& lockFile)
{
    const auto calendar = IdentityOf(path);
    if (!calendar)
        return;
    const auto isOne = [&](const std::string& name) {
        const auto identity = IdentityOf(name);
        return identity && identity->sameFile(*calendar);
    };
    if (isOne(dataFile))
        throw ECalendarError(path + " is Quorvel's data file; choose another file");
    if (isOne(lockFile))
        throw ECalendarError(path + " is the lock file of Quorvel's data file; choose another file");
}

std::string ReadCalendarFile(const std::string& path)
{
    // The stored read error is thrown inside the try so that the handler below gives it the same
    // path prefix as a failure thrown by ReadBounded.
    try {
        FileContents file = ReadBounded(path, std::size_t(MaxCalendarBytes));
        if (file.readError != 0)
            throw EInOutError::fromErrno(file.readError);
        if (file.beyondLimit)
            throw ECalendarError("Cannot read " + path + ": it is larger than "
                                 + std::to_string(MaxCalendarBytes >> 20) + " MB, which no calendar of reminders is");
        // A member of a local is not moved implicitly; without std::move up to 16 MB would be
        // copied.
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
