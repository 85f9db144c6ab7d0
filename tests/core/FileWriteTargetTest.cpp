// SPDX-License-Identifier: GPL-3.0-or-later
// What a written file replaces. The data file's save and the calendar export write through
// the same writer, so each kind of target must come out the same way for both: a link stays
// a link, a private file stays private, another user's file keeps its owner, and anything
// that is not a regular file is refused and left as it is.

#include "support/RecordFixtures.h"

#include "Common/ReminderTable.h"
#include "Quorvdat/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Common;
using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

struct Writer {
    const char* name;
    std::string target;                          // the name it writes to
    std::function<std::string()> write;          // the error it reports, empty on success
    std::function<bool(const std::string&)> wrote;   // the bytes are what it writes
};

const std::vector<TReminderRec> Table = {MakeRecord({.text = "Written"}), MakeRecord({.text = "Twice"})};

std::vector<Writer> writers()
{
    return {
        {"data file save", "Quorvdat.Dat",
         [] {
             DataFile file;
             for (const TReminderRec& r : Table)
                 file.table[++file.recCount] = r;
             try {
                 file.save();
             } catch (const std::exception& e) {
                 return std::string(e.what());
             }
             return std::string();
         },
         [](const std::string& bytes) { return bytes == RecordBytes(Table); }},
        {"calendar export", "out.ics",
         [] {
             WriteDataFile(Table);
             const char* argv[] = {"quorvel", "--export-ics", "out.ics"};
             std::ostringstream out, err;
             Quorvdat::RunCalendarCommand(3, argv, out, err, ".Quorvdat.Dat.lock", [] { return true; });
             const std::string e = err.str();
             const std::string prefix = "quorvel: out.ics: ";
             return e.starts_with(prefix) ? e.substr(prefix.size(), e.size() - prefix.size() - 1) : e;
         },
         [](const std::string& bytes) { return bytes.starts_with("BEGIN:VCALENDAR\r\n"); }},
    };
}

std::set<std::string> entries()
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator("."))
        names.insert(e.path().filename().string());
    return names;
}

// Sets the process's umask for one scope.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

} // namespace

TEST(FileWriteTarget, EveryKindOfTargetComesOutTheSameForTheSaveAndTheExport)
{
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::function<bool(const std::string& target)> make;   // false: cannot be made here
        std::string error;                                      // empty: written
        std::string writtenTo;                                  // where the bytes land; "" = the target
        mode_t mode;                                            // of the file written, or the one left
        uid_t owner;
    };
    const Case cases[] = {
        {"new file, under the umask", [](const std::string&) { return true; }, "", "", 0640, ::geteuid()},
        {"link to a file, which stays a link",
         [](const std::string& t) {
             WriteFile("real", "old");
             return ::symlink("real", t.c_str()) == 0;
         },
         "", "real", 0640, ::geteuid()},
        {"private file, which stays private",
         [](const std::string& t) {
             WriteFile(t, "old");
             return ::chmod(t.c_str(), 0600) == 0;
         },
         "", "", 0600, ::geteuid()},
        {"another user's file, which keeps its owner",
         [root](const std::string& t) {
             WriteFile(t, "old");
             return root && ::chown(t.c_str(), 4242, 4242) == 0 && ::chmod(t.c_str(), 0664) == 0;
         },
         "", "", 0664, 4242},
        {"read-only file", [](const std::string& t) {
             WriteFile(t, "old");
             return ::chmod(t.c_str(), 0444) == 0;
         },
         "File access denied", "", 0444, ::geteuid()},
        {"FIFO", [](const std::string& t) { return ::mkfifo(t.c_str(), 0644) == 0; }, "File access denied", "", 0640,
         ::geteuid()},
        // A device of its own (mknod needs root), so a write that replaced it harms nothing.
        {"link to a device",
         [](const std::string& t) {
             return ::mknod("device", S_IFCHR | 0666, ::makedev(1, 3)) == 0 && ::symlink("device", t.c_str()) == 0;
         },
         "File access denied", "device", 0640, ::geteuid()},
    };
    const Umask umask(027);
    for (const Writer& writer : writers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
            ScratchDirectory scratch;
            if (!c.make(writer.target)) {
                std::cout << "[  SKIPPED ] " << c.name << ": cannot be made here\n";
                continue;
            }
            const std::set<std::string> before = entries();
            const std::string landed = c.writtenTo.empty() ? writer.target : c.writtenTo;
            struct stat st;
            const mode_t kindBefore = ::lstat(landed.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;

            EXPECT_EQ(writer.write(), c.error);
            ASSERT_EQ(::lstat(landed.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(st.st_uid, c.owner);
            if (c.error.empty()) {
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_TRUE(writer.wrote(ReadFile(landed)));
            } else {
                EXPECT_EQ(st.st_mode & S_IFMT, kindBefore) << "replaced";
            }
            // A link stays a link, and no temporary file stays behind.
            if (!c.writtenTo.empty()) {
                EXPECT_TRUE(fs::is_symlink(writer.target));
            }
            std::set<std::string> after = before;
            after.insert(writer.target);
            after.insert("Quorvdat.Dat");
            std::set<std::string> now = entries();
            now.insert("Quorvdat.Dat");
            EXPECT_EQ(now, after);
        }
    }
}
