// SPDX-License-Identifier: GPL-3.0-or-later
#include "Quorvdat/CommandLine.h"

#include "Common/Errors.h"
#include "Common/CalendarFile.h"
#include "Common/CalendarMapping.h"
#include "Common/DataVersion.h"
#include "Common/ImportIntoTable.h"
#include "Common/ReminderTable.h"
#include "Common/TableExport.h"
#include "Common/SyncProgram.h"
#include "Common/TerminationSignals.h"

#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace Quorvdat {

namespace {

// The data file's own checks end the program through this, so the command can report them.
struct DataFileRefused {};

// The data file's messages go to the error stream, and its fatal checks end the command.
class CommandHost final : public Common::DataFileHostLayer {
public:
    explicit CommandHost(std::ostream& err) : err_(err) {}
    void ShowMessage(const std::string& text) override { err_ << "quorvel: " << text << '\n'; }
    void EndProgram() override { throw DataFileRefused{}; }
    void TableReloaded() override {}

private:
    std::ostream& err_;
};

// A file error as one line that names the file.
Common::ECalendarError fileError(const std::string& file, const std::exception& e)
{
    return Common::ECalendarError(file + ": " + e.what());
}

// With standard output closed, the next file opened (the lock, the data file) would take its
// descriptor and get what is written there; /dev/null takes it instead. False when it was closed.
bool standardOutputWasOpen()
{
    if (::fcntl(STDOUT_FILENO, F_GETFD) != -1)
        return true;
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd >= 0 && fd != STDOUT_FILENO) {
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    return false;
}

void loadDataFile()
{
    try {
        Common::LoadRemindersIfPresent();
    } catch (const Common::EInOutError& e) {
        throw fileError(Common::DataFileName, e);
    }
}

int exportCalendar(const std::string& file, std::ostream& out, std::ostream& err)
{
    if (!Common::FileExists(Common::DataFileName))
        throw fileError(Common::DataFileName, Common::EInOutError(Common::EInOutError::FileNotFound));
    loadDataFile();
    const Common::CalendarExport result = Common::ExportTable(std::time(nullptr));
    for (const std::string& line : result.skipped)
        err << line << '\n';
    // Once the writing has begun, it completes.
    if (Common::TerminationNoted())
        throw Common::ECalendarError("the export was stopped, as the session is ending; nothing was exported");
    if (file == "-") {
        out << result.text << std::flush;
        if (!out)
            throw fileError("standard output", Common::EInOutError(Common::EInOutError::DiskFull));
        err << Common::ExportSummary(result, "standard output") << '\n';
    } else {
        try {
            Common::WriteCalendarFile(file, result.text);
        } catch (const Common::EInOutError& e) {
            throw fileError(file, e);
        }
        out << Common::ExportSummary(result, file) << '\n';
    }
    return 0;
}

int importCalendar(const std::string& file, std::ostream& out)
{
    loadDataFile();
    const Common::CalendarImport result = [&] {
        try {
            // The session ending stops the reading, and at the latest the import before its save;
            // a save under way completes.
            Common::CalendarImport parsed = Common::ParseCalendar(
                Common::ReadCalendarFile(file), file, [](std::size_t, std::size_t) { return !Common::TerminationNoted(); });
            if (Common::TerminationNoted())
                throw Common::EImportCancelled(file);
            return Common::ImportIntoTable(std::move(parsed), file);
        } catch (const Common::EInOutError& e) {
            throw fileError(Common::DataFileName, e);
        }
    }();
    for (const std::string& line : result.lines)
        out << line << '\n';
    out << Common::ImportSummary(result, file) << '\n';
    return 0;
}

} // namespace

std::optional<int> RunCalendarCommand(int argc, const char* const argv[], std::ostream& out, std::ostream& err,
                                      const std::string& lockFile, const std::function<bool()>& lockDataFile)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        const bool exporting = arg == "--export-ics";
        if (!exporting && arg != "--import-ics")
            continue;
        // An empty name (an unset variable in a script) names no file either.
        if (i + 1 >= argc || *argv[i + 1] == '\0') {
            err << "quorvel: " << arg << " needs a file name" << (exporting ? " (- for standard output)" : "")
                << '\n';
            return 1;
        }
        const std::string file = argv[i + 1];
        if (!standardOutputWasOpen() && exporting && file == "-") {
            err << "quorvel: standard output is closed; nothing was exported\n";
            return 1;
        }
        // Logging out ends the command as it ends the program, leaving no lock behind.
        Common::NoteTerminationSignals();
        if (!lockDataFile())
            return 1;
        const CommandHost host(err);
        // Both change the data file or write from it: a record of another version stops them.
        Common::DataVersion = Common::ProgramMajorVersion;
        try {
            if (file != "-")
                Common::RefuseDataFileAsCalendar(file, Common::DataFileName, lockFile);
            return exporting ? exportCalendar(file, out, err) : importCalendar(file, out);
        } catch (const DataFileRefused&) {
        } catch (const Common::EDataFileChanged&) {
            err << "quorvel: " << Common::DataFileName << " was changed by another program meanwhile; nothing was "
                << (exporting ? "exported" : "imported") << '\n';
        } catch (const Common::ECalendarError& e) {
            err << "quorvel: " << e.what() << '\n';
        }
        return 1;
    }
    return std::nullopt;
}

std::optional<int> RunSyncCommand(int argc, const char* const argv[], std::ostream& err,
                                  const std::function<bool()>& lockDataFile)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg != "--sync")
            continue;
        // The sync program is told too, and ends as the commands do.
        Common::NoteTerminationSignals();
        if (!lockDataFile())
            return 1;
        err.flush();
        return Common::RunSyncProgram(std::vector<std::string>(argv + 1, argv + argc));
    }
    return std::nullopt;
}

} // namespace Quorvdat
