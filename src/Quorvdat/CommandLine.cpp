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

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace Quorvdat {

namespace {

constexpr std::string_view Usage =
    "Usage: quorvel [C]\n"
    "  or:  quorvel --notify\n"
    "  or:  quorvel --export-ics FILE\n"
    "  or:  quorvel --import-ics FILE\n"
    "  or:  quorvel --sync [URL] [--password-stdin]\n"
    "Keep personal reminders (birthdays, anniversaries, tasks and bills) and show the ones\n"
    "that need attention.\n"
    "\n"
    "Without an argument Quorvel opens its main window. With a first argument that begins\n"
    "with \"C\" or \"c\" it checks the reminders at once, shows each one that is due, saves\n"
    "and ends without opening the main window.\n"
    "\n"
    "      --notify           tell of the reminders due today in a desktop\n"
    "                         notification, changing nothing; its \"Check now\"\n"
    "                         makes the check\n"
    "      --export-ics FILE  write every reminder to the iCalendar file FILE (- for standard\n"
    "                         output), for other calendars to read\n"
    "      --import-ics FILE  merge the events and dated to-dos of the iCalendar file FILE\n"
    "                         into the reminders: an event exported from one updates it\n"
    "      --sync [URL]       sync the reminders with the CalDAV calendar at URL, made there\n"
    "                         when it does not exist (https://USER@HOST/PATH/; a server's\n"
    "                         own address finds its calendars); later --sync uses it again\n"
    "      --password-stdin   with --sync: read the server's password from standard input;\n"
    "                         it is kept in the desktop keyring, never in a file\n"
    "      --keep-quorvel UID, --keep-server UID, --keep-both UID\n"
    "                         with --sync: settle the conflict the sync named by UID\n"
    "      --if-set           with --sync: do nothing, successfully, when no calendar is set\n"
    "      --help             display this help and exit\n"
    "      --version          output version information and exit\n"
    "\n"
    "The reminders are kept in the file Quorvdat.Dat in the current directory; started\n"
    "from the desktop menu, that is the home directory.\n";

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

int alreadyRunning(std::ostream& err)
{
    err << "quorvel: Quorvel is already running with " << Common::DataFileName << "; close it and try again\n";
    return 1;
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

namespace {

// The long options: ours, and those Qt takes itself (it reads "--style" as "-style").
constexpr std::string_view KnownOptions[] = {
    "help", "version", "notify", "export-ics", "import-ics", "sync", "password-stdin", "keep-quorvel",
    "keep-server", "keep-both", "if-set",
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "reverse", "session", "display", "geometry", "style", "stylesheet",
    "widgetcount", "nograb", "dograb", "title", "name", "visual", "ncols", "cmap", "im", "inputstyle",
    "fn", "font", "bg", "background", "fg", "foreground", "btn", "button", "testability"};

// The first "--option" that is none of the known ones; empty when there is none.
std::string_view unknownOption(int argc, const char* const argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (!arg.starts_with("--"))
            continue;
        const std::string_view name = arg.substr(2, arg.find('=') - 2);
        if (std::find(std::begin(KnownOptions), std::end(KnownOptions), name) == std::end(KnownOptions))
            return arg;
    }
    return {};
}

// The first of the sync's own options when there is no --sync: without it they would open the
// main window as if they were not there. Empty when there is none.
std::string_view syncOptionWithoutSync(int argc, const char* const argv[])
{
    constexpr std::string_view syncOnly[] = {"--password-stdin", "--keep-quorvel", "--keep-server", "--keep-both",
                                             "--if-set"};
    std::string_view found;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--sync")
            return {};
        if (found.empty() && std::find(std::begin(syncOnly), std::end(syncOnly), arg) != std::end(syncOnly))
            found = arg;
    }
    return found;
}

} // namespace

std::optional<int> RefuseUnknownOption(int argc, const char* const argv[], std::ostream& err)
{
    if (const std::string_view option = unknownOption(argc, argv); !option.empty()) {
        err << "quorvel: unknown option " << option << " (quorvel --help lists them)\n";
        return 2;
    }
    if (const std::string_view option = syncOptionWithoutSync(argc, argv); !option.empty()) {
        err << "quorvel: " << option << " works only with --sync (quorvel --help lists them)\n";
        return 2;
    }
    return std::nullopt;
}

bool NamesConsoleCommand(int argc, const char* const argv[])
{
    if (!unknownOption(argc, argv).empty() || !syncOptionWithoutSync(argc, argv).empty())
        return true;
    constexpr std::string_view commands[] = {"--help", "--version", "--export-ics", "--import-ics", "--sync"};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (std::find(std::begin(commands), std::end(commands), arg) != std::end(commands))
            return true;
    }
    return false;
}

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
        if (i + 1 >= argc) {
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
            return alreadyRunning(err);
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
            return alreadyRunning(err);
        err.flush();
        return Common::RunSyncProgram(std::vector<std::string>(argv + 1, argv + argc));
    }
    return std::nullopt;
}

std::optional<int> AnswerInfoOption(int argc, const char* const argv[], std::ostream& out)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--help") {
            out << Usage;
            return 0;
        }
        if (arg == "--version") {
            out << "quorvel " QUORVEL_VERSION "\n";
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace Quorvdat
