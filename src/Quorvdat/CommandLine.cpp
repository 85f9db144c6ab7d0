#include "Quorvdat/CommandLine.h"

#include <string_view>

namespace Quorvdat {

namespace {

constexpr std::string_view Usage =
    "Usage: quorvel [C]\n"
    "Keep personal reminders (birthdays, anniversaries, tasks and bills) and show the ones\n"
    "that need attention.\n"
    "\n"
    "Without an argument Quorvel opens its main window. With a first argument that begins\n"
    "with \"C\" or \"c\" it checks the reminders at once, shows each one that is due, saves\n"
    "and ends without opening the main window.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "The reminders are kept in the file Quorvdat.Dat in the current directory; started\n"
    "from the desktop menu, that is the home directory.\n";

} // namespace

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
