// SPDX-License-Identifier: GPL-3.0-or-later
// A folder everyone may write to and only owners may delete from, like /tmp: another user can
// plant names there. Run as root with a second user account made for the test, since that is
// the user with the most to lose, and for whom nothing else refuses.

#include "support/RecordFixtures.h"

#include "Common/ReminderTable.h"
#include "Quorvdat/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace Common;
using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

struct ProgramEnded {};

// A user account of its own, removed again when the test ends.
class OtherUser {
public:
    OtherUser() : name_("qvtest" + std::to_string(::getpid()))
    {
        const std::string add = "useradd --no-create-home --shell /usr/sbin/nologin " + name_ + " 2>/dev/null";
        if (std::system(add.c_str()) != 0)
            return;
        if (const passwd* pw = ::getpwnam(name_.c_str())) {
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
        }
    }
    ~OtherUser()
    {
        if (uid_)
            (void)!std::system(("userdel " + name_ + " 2>/dev/null").c_str());
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    bool made() const { return uid_.has_value(); }
    // Gives the name (not what a link points to) to this user, as if they had made it.
    void owns(const std::string& name) const { ASSERT_EQ(::lchown(name.c_str(), *uid_, gid_), 0) << name; }

private:
    std::string name_;
    std::optional<uid_t> uid_;
    gid_t gid_ = 0;
};

std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(SharedFolder, NoLinkOrFileAnotherUserPlantedIsFollowedOrReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a second user account";
    OtherUser other;
    if (!other.made())
        GTEST_SKIP() << "useradd could not make a second user account";

    ScratchDirectory scratch;
    const FreshProgramData programData;
    fs::create_directory("home");
    WriteFile("home/.bash_logout", "# the victim's own file\n");
    fs::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 01777), 0);
    const std::string victim = (scratch.path() / "home/.bash_logout").string();
    const std::string theirs = RecordBytes({MakeRecord({.text = "Theirs"})});

    struct Case {
        const char* name;
        std::function<void()> plant;   // in the shared folder, as the other user
        std::string loadError;
        std::string error;             // of the save and of an export there
    };
    const Case cases[] = {
        {"their link to our file",
         [&] {
             fs::create_symlink(victim, "shared/Quorvdat.Dat");
             fs::create_symlink(victim, "shared/out.ics");
             other.owns("shared/Quorvdat.Dat");
             other.owns("shared/out.ics");
         },
         "File access denied", "File access denied"},
        {"their file",
         [&] {
             WriteFile("shared/Quorvdat.Dat", theirs);
             WriteFile("shared/out.ics", theirs);
             ::chmod("shared/Quorvdat.Dat", 0666);
             ::chmod("shared/out.ics", 0666);
             other.owns("shared/Quorvdat.Dat");
             other.owns("shared/out.ics");
         },
         "", "File access denied"},
        // Our own link there is ours to follow.
        {"our own link",
         [&] {
             fs::create_symlink(victim, "shared/Quorvdat.Dat");
             fs::create_symlink(victim, "shared/out.ics");
         },
         "Read beyond end of file", ""},   // our file is no data file, as it happens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("shared/Quorvdat.Dat");
        fs::remove("shared/out.ics");
        WriteFile("home/.bash_logout", "# the victim's own file\n");
        c.plant();
        const auto before = fs::symlink_status("shared/Quorvdat.Dat").type();

        DataFile file(nullptr, "shared/Quorvdat.Dat");
        RecordingHost<ProgramEnded> host(file);
        EXPECT_EQ(errorOf([&] { file.load(); }), c.loadError);
        if (!c.error.empty()) {
            ASSERT_TRUE(file.create());
            EXPECT_EQ(errorOf([&] { file.save(); }), c.error);
            EXPECT_EQ(ReadFile(victim), "# the victim's own file\n");
            EXPECT_EQ(fs::symlink_status("shared/Quorvdat.Dat").type(), before);
            if (before == fs::file_type::regular) {
                EXPECT_EQ(ReadFile("shared/Quorvdat.Dat"), theirs);
            }
        } else {
            ASSERT_TRUE(file.create());
            file.save();
            EXPECT_EQ(ReadFile(victim).size(), RecordSize);
            EXPECT_TRUE(fs::is_symlink("shared/Quorvdat.Dat"));
        }

        WriteFile("home/.bash_logout", "# the victim's own file\n");
        WriteDataFile({MakeRecord({.text = "Ours"})});
        const char* argv[] = {"quorvel", "--export-ics", "shared/out.ics"};
        std::ostringstream out, err;
        Quorvdat::RunCalendarCommand(3, argv, out, err, ".Quorvdat.Dat.lock", [] { return true; });
        if (!c.error.empty()) {
            EXPECT_EQ(err.str(), "quorvel: shared/out.ics: " + c.error + "\n");
            EXPECT_EQ(ReadFile(victim), "# the victim's own file\n");
        } else {
            EXPECT_EQ(err.str(), "");
            EXPECT_TRUE(ReadFile(victim).starts_with("BEGIN:VCALENDAR"));
        }
        fs::remove(DataFileName);
    }

    // A file of theirs under the name of our temporary files is not ours to clear away.
    fs::remove("shared/Quorvdat.Dat");
    WriteFile("shared/.Quorvdat.Dat.quorvel-save-AbC123", "theirs");
    other.owns("shared/.Quorvdat.Dat.quorvel-save-AbC123");
    DataFile file(nullptr, "shared/Quorvdat.Dat");
    ASSERT_TRUE(file.create());
    file.save();
    EXPECT_EQ(ReadFile("shared/.Quorvdat.Dat.quorvel-save-AbC123"), "theirs");
}
