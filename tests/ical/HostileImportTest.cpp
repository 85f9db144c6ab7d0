// SPDX-License-Identifier: GPL-3.0-or-later
// Calendars made to exhaust the importer, imported by the built program as a user runs it: each
// import ends within 10 seconds and 500 MB of memory (read from the kernel's account of the
// finished process), and one that is refused leaves the data file byte for byte.

#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Under a sanitizer the program is slower and its memory the sanitizer's: there the inputs
// only have to end, and cleanly.
#ifdef QUORVEL_SANITIZED
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
// Wall-clock limit, enforced by importFile itself: a run that passes it is killed there, so the
// test needs no check of seconds.
constexpr auto TimeLimit = std::chrono::seconds(Sanitized ? 100 : 10);
// In kilobytes because Linux reports ru_maxrss in them; 500 * 1024 is 512,000.
constexpr long MemoryLimitKb = 500 * 1024;

struct Finished {
    int code = -1;              // -1: killed at the time limit
    std::string out, err;
    long peakKb = 0;
    double seconds = 0;
};

// The program's import of file, in the current directory, without a display.
Finished importFile(const std::string& file)
{
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // Output goes to files, not pipes: the parent reads it only after the child has ended, and
        // a full pipe would block the child until the time limit.
        const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execl(QUORVEL_EXE, QUORVEL_EXE, "--import-ics", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Finished run;
    int status = 0;
    // wait4 fills this for the one child it reaps, so the peak of an earlier import cannot leak
    // into this one, as it would with getrusage(RUSAGE_CHILDREN).
    rusage usage{};
    // WNOHANG makes wait4 return 0 while the child still runs; the child's pid or an error ends
    // the loop.
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        // After the SIGKILL a blocking wait4 reaps the child, which leaves no zombie and still
        // fills in status and usage.
        if (std::chrono::steady_clock::now() - started > TimeLimit) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.peakKb = usage.ru_maxrss;
    // A child ended by a signal has no exit status, so code keeps its -1. A failed execl shows as
    // 127, which matches neither expected code.
    if (WIFEXITED(status))
        run.code = WEXITSTATUS(status);
    run.out = ReadFile("out.txt");
    run.err = ReadFile("err.txt");
    return run;
}

// Components must bring their own final line break, since END:VCALENDAR is appended directly to
// them.
std::string calendarOf(const std::string& components)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + components + "END:VCALENDAR\r\n";
}

std::string repeated(const std::string& text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// The rule has neither COUNT nor UNTIL. Worked out from the year 1 to an event in 2025, it would
// give about a billion clock changes.
const std::string ZoneOfEveryMinute =
    "BEGIN:VTIMEZONE\r\nTZID:Minutes\r\nBEGIN:STANDARD\r\nDTSTART:00010101T000000\r\nTZOFFSETFROM:+0100\r\n"
    "TZOFFSETTO:+0200\r\nRRULE:FREQ=MINUTELY\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Time zones of yearly rules from the year 1, each used by some of a thousand events at `start`.
std::string zonesFromYear1(int zones, const std::string& start)
{
    // zones must be at least 1, as the events below pick theirs with a remainder.
    std::string text;
    // Each zone brings two endless yearly rules. At some 2,580 years a rule, 38 zones come to
    // about 196,000 years and 39 to about 201,000, on either side of the 200000 in the expected
    // refusal.
    for (int z = 0; z < zones; ++z)
        text += "BEGIN:VTIMEZONE\r\nTZID:Z" + std::to_string(z) + "\r\n"
                "BEGIN:STANDARD\r\nDTSTART:00011025T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
                "BEGIN:DAYLIGHT\r\nDTSTART:00010329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    // Distinct UIDs keep the events apart, so the summary can count 999 added and none updated.
    for (int i = 0; i < 999; ++i) {
        const std::string zone = "Z" + std::to_string(i % zones);
        // The end names the next zone, so an event can need two: with 38 zones, event 37 starts in
        // Z37 and ends in Z0. With a single zone both are Z0.
        text += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "\r\nSUMMARY:Zoned\r\nDTSTART;TZID=" + zone + ":" + start
                + "\r\nDTEND;TZID=Z" + std::to_string((i + 1) % zones) + ":" + start
                + "\r\nRRULE:FREQ=WEEKLY;COUNT=1000000000\r\nEND:VEVENT\r\n";
    }
    return text;
}

// err decides which half of the test runs. When it is null, out must be set, because the test
// compares it with a std::string and a null pointer there is undefined behaviour.
struct HostileCase {
    const char* proves;
    std::function<void(const std::string& file)> write;
    const char* err;           // the one line of a refusal, or nullptr when the import goes ahead
    const char* out = nullptr; // the summary of an import that goes ahead
};

// googletest finds this by argument-dependent lookup, so it has to stay in HostileCase's
// namespace; otherwise failures would print the struct's bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.proves; }

class HostileImport : public ::testing::TestWithParam<HostileCase> {
protected:
    // googletest builds a new fixture for each case, so no two cases share this object.
    ScratchDirectory dir_;
};

TEST_P(HostileImport, EndsWithinTheLimitsAndARefusalChangesNothing)
{
    const HostileCase& c = GetParam();
    // Kept in memory as well as written, to be compared with the file after a refusal.
    const std::string before = RecordBytes({MakeRecord({.text = "Keep me"})});
    WriteFile("Quorvdat.Dat", before);
    c.write("hostile.ics");

    const Finished run = importFile("hostile.ics");
    // Recorded before the first assertion, so the report has the figures of a failed run too.
    RecordProperty("seconds", std::to_string(run.seconds));
    RecordProperty("peak_kb", std::to_string(run.peakKb));
    ASSERT_NE(run.code, -1) << "still running after " << TimeLimit.count() << " s";
    if (!Sanitized) {
        EXPECT_LT(run.peakKb, MemoryLimitKb);
    }
    if (c.err) {
        // The whole of stderr is compared, so a second line beside the refusal fails the case.
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, std::string("quorvel: ") + c.err + "\n");
        EXPECT_EQ(ReadFile("Quorvdat.Dat"), before);
    } else {
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    std::cout << c.proves << ": " << run.seconds << " s, " << run.peakKb / 1024 << " MB at most\n";
}

INSTANTIATE_TEST_SUITE_P(
    Calendars, HostileImport,
    ::testing::Values(
        HostileCase{"a thousand events of a billion dates each",
                    [](const std::string& f) {
                        std::string events;
                        // A billion days is about 2.7 million years, far past any four-digit year,
                        // so the import cannot succeed by listing the dates.
                        for (int i = 0; i < 999; ++i)
                            events += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "\r\nSUMMARY:Often\r\n"
                                      "DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=DAILY;COUNT=1000000000\r\nEND:VEVENT\r\n";
                        WriteFile(f, calendarOf(events));
                    },
                    nullptr, "Imported hostile.ics: 999 added, 0 updated, 0 unchanged, 0 made one-time, 0 skipped\n"},
        HostileCase{"a time zone that changes every minute from the year 1",
                    [](const std::string& f) {
                        WriteFile(f, calendarOf(ZoneOfEveryMinute + "BEGIN:VEVENT\r\nUID:z\r\nSUMMARY:Zoned\r\n"
                                                "DTSTART;TZID=Minutes:20250101T100000\r\nEND:VEVENT\r\n"));
                    },
                    "hostile.ics: the time zone \"Minutes\" changes its clock more often than a time zone does "
                    "(FREQ=MINUTELY)"},
        // libical keeps a zone's changes up to 2582 and works them out anew for every later time.
        HostileCase{"a thousand events in a time zone in the year 9999",
                    [](const std::string& f) { WriteFile(f, calendarOf(zonesFromYear1(1, "99990704T100000"))); },
                    nullptr, "Imported hostile.ics: 999 added, 0 updated, 0 unchanged, 0 made one-time, 0 skipped\n"},
        HostileCase{"time zones from the year 1, as many as may be, used in the year 2580",
                    [](const std::string& f) { WriteFile(f, calendarOf(zonesFromYear1(38, "25800704T100000"))); },
                    nullptr, "Imported hostile.ics: 999 added, 0 updated, 0 unchanged, 0 made one-time, 0 skipped\n"},
        HostileCase{"one time zone from the year 1 too many",
                    [](const std::string& f) { WriteFile(f, calendarOf(zonesFromYear1(39, "20250704T100000"))); },
                    "hostile.ics: the time zone \"Z0\" brings the years the file's time zone rules run through past "
                    "200000, more than any calendar needs"},
        HostileCase{"one line of 50 MB",
                    [](const std::string& f) {
                        // 50 << 20 is 52,428,800 bytes, over the 16 MB (16,777,216) the message
                        // names.
                        WriteFile(f, calendarOf("BEGIN:VEVENT\r\nSUMMARY:" + std::string(50 << 20, 'x') + "\r\nEND:VEVENT\r\n"));
                    },
                    "Cannot read hostile.ics: it is larger than 16 MB, which no calendar of reminders is"},
        HostileCase{"one line as long as a file may be",
                    [](const std::string& f) {
                        // The lines around the text take 148 bytes, so the file is 16,777,164
                        // bytes long, 52 short of 16 MB. Longer wrapping text has to stay within
                        // the 200 set aside.
                        WriteFile(f, calendarOf("BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20250101\r\nSUMMARY:Long\r\n"
                                                "DESCRIPTION:" + std::string((16 << 20) - 200, 'x') + "\r\nEND:VEVENT\r\n"));
                    },
                    nullptr, "Imported hostile.ics: 1 added, 0 updated, 0 unchanged, 0 made one-time, 0 skipped\n"},
        HostileCase{"as many lines as a file may hold",
                    [](const std::string& f) {
                        // 249,000 lines of 7 bytes are only about 1.7 MB, so the number of lines
                        // is tested and not the size.
                        WriteFile(f, calendarOf("BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20250101\r\nSUMMARY:Lines\r\n"
                                                + repeated("X-A:1\r\n", 249000) + "END:VEVENT\r\n"));
                    },
                    nullptr, "Imported hostile.ics: 1 added, 0 updated, 0 unchanged, 0 made one-time, 0 skipped\n"},
        HostileCase{"components nested 300,000 deep",
                    [](const std::string& f) {
                        // No component is ever closed. At 14 bytes a level the file is about 4.2
                        // MB, small enough for the nesting to be what refuses it.
                        WriteFile(f, "BEGIN:VCALENDAR\r\n" + repeated("BEGIN:VEVENT\r\n", 300000));
                    },
                    "hostile.ics nests its components more than 10 deep, which no calendar does"},
        HostileCase{"3 GB that are not iCalendar",
                    [](const std::string& f) {
                        // Sparse: it takes no room on the disk.
                        const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                        // The LL is needed: 3 << 30 is 3,221,225,472, more than a 32-bit int
                        // holds.
                        ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0);
                        ::close(fd);
                    },
                    "Cannot read hostile.ics: it is larger than 16 MB, which no calendar of reminders is"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores and must be unique, so the
        // texts in proves have to differ after the replacement too: "300,000 deep" becomes
        // "300_000_deep".
        std::string name;
        for (const char* p = info.param.proves; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

} // namespace
