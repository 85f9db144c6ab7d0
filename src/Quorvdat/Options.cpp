// SPDX-License-Identifier: GPL-3.0-or-later
#include "Quorvdat/Options.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace Quorvdat {

namespace {

// Screens the command line as plain strings, so that a wrong or purely informative one is settled
// before any window code is needed. NamesConsoleCommand tells main whether to make output streams;
// RefuseUnknownOption then runs three checks in order (unknown option, sync option without its
// command, two commands), and AnswerInfoOption follows with help or version. Each scan starts at
// argv[1], past the program name, and stops at "--". The helpers return views into argv and copy
// nothing, so argv must outlive their results. An empty result means that there is nothing to
// report.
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
    // Every "--" argument is tested here, also one that stands as the value of another option.
    // Arguments with one dash or none are passed over and left to the code that parses the command
    // line in full.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (!arg.starts_with("--"))
            continue;
        // The name runs from behind the dashes to the "=". With "--style=x" find gives 7, so 5
        // characters are taken: "style". Without "=" find gives npos, and npos - 2 is still so
        // large that substr stops at the end of the argument.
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
    // Written with their dashes, unlike KnownOptions, because whole arguments are compared here.
    constexpr std::string_view syncOnly[] = {"--password-stdin", "--keep-quorvel", "--keep-server", "--keep-both",
                                             "--if-set"};
    std::string_view found;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        // A --sync anywhere before "--" clears the complaint, also one standing behind the option:
        // "--if-set --sync" is accepted. This is why the loop goes on after its first find.
        if (arg == "--sync")
            return {};
        if (found.empty() && std::find(std::begin(syncOnly), std::end(syncOnly), arg) != std::end(syncOnly))
            found = arg;
    }
    return found;
}

// The first two commands when the command line names more than one (the same one twice too):
// only the first would run. A first argument beginning with "C" (the check run) counts as one.
// --help and --version answer instead of any of them.
std::optional<std::pair<std::string_view, std::string_view>> twoCommands(int argc, const char* const argv[])
{
    // --help and --version are missing on purpose: the loop returns on them before it looks here.
    constexpr std::string_view commands[] = {"--notify", "--export-ics", "--import-ics", "--sync"};
    std::optional<std::string_view> first;
    std::optional<std::pair<std::string_view, std::string_view>> two;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        // This test stands before the search, and the loop doesn't stop at the second command, so
        // that a later --help still wins: "--notify --sync --help" gives no pair.
        if (arg == "--help" || arg == "--version")
            return std::nullopt;
        // Once a pair is found, further commands are passed over, so the message names the first
        // two in the order typed.
        if (two || std::find(std::begin(commands), std::end(commands), arg) == std::end(commands))
            continue;
        if (first)
            two = {*first, arg};
        else
            first = arg;
    }
    // Reached with a pair only when the loop found exactly one command. "Check --sync" becomes the
    // pair "Check", "--sync"; with "Check --sync --notify" the loop has already paired the last
    // two, and that pair stays.
    if (!two && first && argc > 1 && (argv[1][0] == 'C' || argv[1][0] == 'c'))
        two = {argv[1], *first};
    return two;
}

} // namespace

// The unknown option is reported before the other two mistakes, and one call writes one message at
// most, however many mistakes the line holds.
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
    if (const auto two = twoCommands(argc, argv)) {
        err << "quorvel: " << two->first;
        // A command given twice is stored as a pair of equal texts, so "--sync --sync" reads
        // "--sync twice" and not "--sync and --sync".
        if (two->first == two->second)
            err << " twice";
        else
            err << " and " << two->second;
        err << ": give one command at a time (quorvel --help lists them)\n";
        return 2;
    }
    return std::nullopt;
}

// Runs the same three checks as RefuseUnknownOption, because main calls that one only when this
// returns true: a mistake not noticed here would go unreported.
bool NamesConsoleCommand(int argc, const char* const argv[])
{
    if (!unknownOption(argc, argv).empty() || !syncOptionWithoutSync(argc, argv).empty() || twoCommands(argc, argv))
        return true;
    // --notify is left out, since main gives it a branch of its own that makes no streams. For the
    // export, import and sync commands true only means that streams are made; main then goes on to
    // load the library.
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

// Call it after RefuseUnknownOption, as main does: it looks for its two options alone and would
// answer "--help --nonsense" with the help text and exit code 0.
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
            // The version is joined to the text by the compiler, so QUORVEL_VERSION must be
            // defined as a string literal.
            out << "quorvel " QUORVEL_VERSION "\n";
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace Quorvdat
