// SPDX-License-Identifier: GPL-3.0-or-later
#include "Quorvdat/Options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks what the program decides from argc and argv alone: whether to answer --help or --version,
// whether the line needs a console, and whether to refuse it. AnswerInfoOption and
// RefuseUnknownOption write to the stream they are handed and return an optional exit code, which
// stays empty when start-up is to go on. NamesConsoleCommand is asked about the same lines, since
// it must agree with both of them or their text would have no stream to go to. Tables of command
// lines drive the tests, and ExpectRefusal holds the checks that the refusal tests share.
struct InfoCase {
    const char* name;
    std::vector<const char*> args; // after the program name
    bool answered;
    std::string firstLine; // of the output, when answered
};

// GoogleTest finds this function through the namespace of InfoCase, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class AnswerInfoOptionTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(AnswerInfoOptionTest, AnswersOnlyTheInformationalOptions)
{
    const InfoCase& c = GetParam();
    // Unlike the argv of main, this array has no null pointer after its last entry, so the
    // functions called may go by the count only.
    std::vector<const char*> argv{"quorvel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out;

    const auto code = Quorvdat::AnswerInfoOption(int(argv.size()), argv.data(), out);
    // The program makes the console streams only for a command line this names.
    EXPECT_EQ(Quorvdat::NamesConsoleCommand(int(argv.size()), argv.data()), c.answered);

    // A line that is not answered must also leave the stream untouched. The return keeps the
    // checks below from reading an empty optional.
    if (!c.answered) {
        EXPECT_FALSE(code.has_value());
        EXPECT_TRUE(out.str().empty()) << out.str();
        return;
    }
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    const std::string text = out.str();
    // Only the first line is compared, so the rest of the help can change freely. If there is no
    // line break, find returns npos and the whole text is compared.
    EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine);
    EXPECT_EQ(text.back(), '\n');
}

// Each case name becomes part of a test name, so it must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, AnswerInfoOptionTest,
    ::testing::Values(
        InfoCase{"NoArgumentStartsTheProgram", {}, false, ""},
        InfoCase{"CheckRunArgumentIsLeftToStartUp", {"C"}, false, ""},
        InfoCase{"QtOptionsAreLeftToQt", {"-platform", "offscreen"}, false, ""},
        InfoCase{"VersionPrintsNameAndProjectVersion", {"--version"}, true, "quorvel 3.0.0.4"},
        InfoCase{"HelpPrintsUsage", {"--help"}, true, "Usage: quorvel [C]"},
        InfoCase{"OptionAfterQtOptionsIsFound", {"-platform", "offscreen", "--version"}, true, "quorvel 3.0.0.4"},
        InfoCase{"OptionAfterCheckArgumentIsFound", {"C", "--help"}, true, "Usage: quorvel [C]"},
        InfoCase{"FirstOfTheTwoWins", {"--help", "--version"}, true, "Usage: quorvel [C]"},
        InfoCase{"DoubleDashEndsTheOptions", {"--", "--version"}, false, ""}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

TEST(NamesConsoleCommand, TheCalendarCommandsTooUpToADoubleDash)
{
    // Naming a command is enough, whether or not the line is valid: --import-ics without its file
    // counts, and so do two commands at once.
    const std::vector<std::vector<const char*>> commands = {
        {"quorvel", "--export-ics", "-"}, {"quorvel", "C", "--import-ics", "in.ics"}, {"quorvel", "--import-ics"},
        {"quorvel", "--notify", "--sync"}};
    for (const auto& argv : commands)
        EXPECT_TRUE(Quorvdat::NamesConsoleCommand(int(argv.size()), argv.data())) << argv[1];
    // The same --export-ics that counts above is ignored here, because nothing after the double
    // dash is read as an option.
    const char* afterDoubleDash[] = {"quorvel", "--", "--export-ics", "-"};
    EXPECT_FALSE(Quorvdat::NamesConsoleCommand(4, afterDoubleDash));
}

// RefuseUnknownOption on argv: refused with exactly the line `said`, or not at all when it is empty.
void ExpectRefusal(const std::vector<const char*>& argv, const std::string& said)
{
    std::ostringstream err;
    const auto code = Quorvdat::RefuseUnknownOption(int(argv.size()), argv.data(), err);
    // Comparing the two conditions catches both a missing refusal and an unwanted one.
    EXPECT_EQ(code.has_value(), !said.empty());
    if (!said.empty()) {
        // The program makes its console streams for the refusal.
        EXPECT_TRUE(Quorvdat::NamesConsoleCommand(int(argv.size()), argv.data()));
        // Code 2 sets a refusal apart from the 0 that an answered --help or --version returns.
        EXPECT_EQ(*code, 2);
        EXPECT_EQ(err.str(), said);
    }
}

TEST(RefuseUnknownOption, OnlyLongOptionsNeitherQuorvelNorQtKnows)
{
    // The line with --notify, --export-ics and --sync passes because --help is on it; without that
    // it would be refused for naming several commands. In the last line --keep-both also lacks its
    // --sync, yet the unknown option is what gets reported, so that check comes first. Arguments
    // with a single dash are let through, even an odd one like -x.
    const struct {
        std::vector<const char*> argv;
        const char* refused;   // nullptr: none
    } cases[] = {
        {{"quorvel", "--bogus"}, "--bogus"},
        {{"quorvel", "C", "--chek"}, "--chek"},
        {{"quorvel", "--vers"}, "--vers"},   // no abbreviations
        {{"quorvel", "--notify", "--help", "--export-ics", "x", "--sync", "--password-stdin"}, nullptr},
        {{"quorvel", "--style=Fusion", "--platform", "xcb"}, nullptr},   // Qt's own, with two dashes
        {{"quorvel", "-platform", "offscreen", "check", "-x"}, nullptr},
        {{"quorvel", "--", "--bogus"}, nullptr},
        {{"quorvel", "--keep-both", "u1", "--keep-somewhat"}, "--keep-somewhat"},
    };
    for (const auto& c : cases) {
        // The checks run inside ExpectRefusal, where a failure has the same line number for each
        // case, so the trace tells which one it was.
        SCOPED_TRACE(c.argv.back());
        // For --bogus the expected line is "quorvel: unknown option --bogus (quorvel --help lists
        // them)" with a line break. A null entry becomes the empty string, which ExpectRefusal
        // takes as no refusal.
        ExpectRefusal(c.argv, c.refused ? std::string("quorvel: unknown option ") + c.refused + " (quorvel --help lists them)\n" : "");
    }
}

TEST(RefuseUnknownOption, TheSyncsOwnOptionsWithoutSyncAreRefusedInsteadOfOpeningTheWindow)
{
    // With --if-set and --keep-both both present, the first one is named. In the line where --sync
    // comes last nothing is refused, so the arguments must be scanned to the end, or to a double
    // dash, before an option is judged to lack it.
    const struct {
        std::vector<const char*> argv;
        const char* refused;   // nullptr: none
    } cases[] = {
        {{"quorvel", "--keep-server", "0123456789@quorvel"}, "--keep-server"},
        {{"quorvel", "--password-stdin"}, "--password-stdin"},
        {{"quorvel", "C", "--if-set", "--keep-both", "u1"}, "--if-set"},
        {{"quorvel", "--keep-quorvel", "u1", "--sync"}, nullptr},
        {{"quorvel", "--sync", "--if-set", "--password-stdin"}, nullptr},
        {{"quorvel", "--", "--if-set"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv[1]);
        ExpectRefusal(c.argv, c.refused ? std::string("quorvel: ") + c.refused + " works only with --sync (quorvel --help lists them)\n" : "");
    }
}

TEST(RefuseUnknownOption, TwoCommandsAreRefusedAsOnlyTheFirstWouldRun)
{
    // Only the first two commands are named, so --sync goes unmentioned after --export-ics and
    // --import-ics. The check run is named as it was typed, "C" or "check".
    const struct {
        std::vector<const char*> argv;
        const char* said;   // nullptr: none
    } cases[] = {
        {{"quorvel", "--import-ics", "a.ics", "--import-ics", "b.ics"}, "quorvel: --import-ics twice"},
        {{"quorvel", "--notify", "--export-ics", "x"}, "quorvel: --notify and --export-ics"},
        {{"quorvel", "--export-ics", "x", "--import-ics", "y", "--sync"}, "quorvel: --export-ics and --import-ics"},
        {{"quorvel", "C", "--sync", "--notify"}, "quorvel: --sync and --notify"},
        {{"quorvel", "--notify", "--notify"}, "quorvel: --notify twice"},
        // The check run is asked for by its first argument.
        {{"quorvel", "C", "--import-ics", "a.ics"}, "quorvel: C and --import-ics"},
        {{"quorvel", "check", "--notify"}, "quorvel: check and --notify"},
        // One command with its own options, or the answer of --help or --version instead of any.
        {{"quorvel", "--sync", "--if-set"}, nullptr},
        {{"quorvel", "--sync", "https://h/", "--keep-both", "u1", "--keep-server", "u2", "--password-stdin"}, nullptr},
        {{"quorvel", "--export-ics", "x", "--import-ics", "y", "--help"}, nullptr},
        {{"quorvel", "--version", "--notify", "--sync"}, nullptr},
        {{"quorvel", "--export-ics", "x", "--", "--import-ics"}, nullptr},
        {{"quorvel", "--import-ics", "Calendar.ics"}, nullptr},
        {{"quorvel", "C"}, nullptr},
    };
    for (const auto& c : cases) {
        // The first argument alone would not tell the cases apart, as several begin with "C" or
        // --notify, so the last one is added.
        SCOPED_TRACE(c.argv[1] + std::string(" ") + c.argv.back());
        ExpectRefusal(c.argv, c.said ? std::string(c.said) + ": give one command at a time (quorvel --help lists them)\n" : "");
    }
}

TEST(AnswerInfoOption, HelpNamesTheCheckRunBothOptionsAndTheDataFile)
{
    const char* argv[] = {"quorvel", "--help"};
    std::ostringstream out;
    Quorvdat::AnswerInfoOption(2, argv, out);
    // The pieces are looked for one by one, so the wording and layout of the help may change as
    // long as each piece stays in it.
    for (const char* piece : {"\"C\" or \"c\"", "--help", "--version", "Quorvdat.Dat", "home directory"})
        EXPECT_NE(out.str().find(piece), std::string::npos) << piece;
}

} // namespace
