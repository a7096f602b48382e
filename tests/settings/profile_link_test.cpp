// Links on the way to a profile file: another user's are never followed, the user's own are.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/profile/profile.h"
#include "settings/settings.h"
#include "tests/settings/settings_rig.h"
#include "tests/settings/shared_directory.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// Saves and reads a profile through symbolic links that lie in a directory an intruder and a
// victim both use. In the PlantedLink cases Plant lays the links, the save runs as the victim or
// as root, and ExpectUntouched then looks at the files the links lead to. The two SharedDirectory
// tests cover links that may be followed and a link swapped in between LoadSettings and
// SaveSettings. In the swap test two pipes keep the processes in step.
constexpr const char kPlanted[] = "shared/ZARVELIN.INI";
constexpr const char kInjected[] = "/tmp;touch pwned;#";
// Valid both as shell text and as a profile, so a read that followed the link would return
// "secret" instead of the default.
constexpr const char kRcWithKey[] = "alias ls='ls -F'\n[Processing]\nX=secret\n";

// The system resolves target from the directory that holds the link: "../home/.bashrc" at
// shared/ZARVELIN.INI leads to home/.bashrc.
struct Link {
    const char* at;
    const char* target;
};

// Each list is created as the user who is to own its links, since ownership decides whether a link
// is followed.
struct PlantCase {
    const char* name;
    std::vector<Link> intruders;
    std::vector<Link> victims;
};

bool MakeLinks(const std::vector<Link>& links) {
    // symlink() does not look at the target, so the dangling link of ToAMissingFile can be made
    // too.
    for (const Link& link : links) {
        if (::symlink(link.target, link.at) != 0) {
            return false;
        }
    }
    return true;
}

bool SaveRefused() {
    return !WritePrivateProfileString("Processing", "FILEDIRECTORYNAME", kInjected, kPlanted) &&
           GetPrivateProfileString("Processing", "X", "<none>", 255, kPlanted) == "<none>";
}

class PlantedLink : public SharedDirectory, public ::testing::WithParamInterface<PlantCase> {
  protected:
    void Plant() {
        ASSERT_TRUE(As(kIntruder, [] { return MakeLinks(GetParam().intruders); }));
        ASSERT_TRUE(As(kVictim, [] { return MakeLinks(GetParam().victims); }));
        // A key for the read to find if it got through.
        WriteFile(kBashrc, kRcWithKey);
    }
    // The .bash_profile check serves ToAMissingFile, where a followed link would create a file
    // rather than change one. The link itself must survive as well, because a save that renamed
    // over it would turn it into a plain file.
    void ExpectUntouched() {
        EXPECT_EQ(ReadFile(kBashrc), kRcWithKey);
        EXPECT_EQ(ReadFile("home/.ssh/authorized_keys"), "ssh-ed25519 AAAA victim\n");
        EXPECT_FALSE(fs::exists("home/.bash_profile")) << "created through the link";
        EXPECT_TRUE(fs::is_symlink(kPlanted));
    }
};

TEST_P(PlantedLink, SaveOfAnOrdinaryUserIsRefused) {
    Plant();
    EXPECT_TRUE(As(kVictim, SaveRefused));
    ExpectUntouched();
}

// Root may write anywhere, so only the rule keeps its save from landing in the victim's files.
TEST_P(PlantedLink, SaveOfRootIsRefused) {
    Plant();
    EXPECT_TRUE(SaveRefused());
    ExpectUntouched();
}

// In the last two rows the victim's own link comes first and leads on to the intruder's.
// AsTheSecondHop goes from ZARVELIN.INI to relay to home/.bashrc, and AsADirectoryOnTheWay passes
// through shared/dir to home. A check of the first link alone would let both through.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedLink,
    ::testing::Values(
        PlantCase{"ToAShellStartUpFile", {{kPlanted, "../home/.bashrc"}}, {}},
        PlantCase{"ToAuthorizedKeys", {{kPlanted, "../home/.ssh/authorized_keys"}}, {}},
        PlantCase{"ToAMissingFile", {{kPlanted, "../home/.bash_profile"}}, {}},
        PlantCase{"AsTheSecondHop", {{"shared/relay", "../home/.bashrc"}}, {{kPlanted, "relay"}}},
        PlantCase{
            "AsADirectoryOnTheWay", {{"shared/dir", "../home"}}, {{kPlanted, "dir/.bashrc"}}}),
    [](const auto& row) { return std::string(row.param.name); });

// The user's own links, and root's, lead on: to a settings file kept elsewhere.
TEST_F(SharedDirectory, OwnAndRootsLinksAreFollowed) {
    ASSERT_TRUE(As(kVictim, [] { return ::symlink("../home/zv.ini", "shared/own.ini") == 0; }));
    ASSERT_EQ(::symlink("../home/zv.ini", "shared/roots.ini"), 0);
    // lchown changes the link itself, where chown would go through it to the target.
    ASSERT_EQ(::lchown("shared/roots.ini", 0, 0), 0);
    EXPECT_TRUE(As(kVictim, [] {
        return WritePrivateProfileString("A", "K", "1", "shared/own.ini") &&
               WritePrivateProfileString("A", "L", "2", "shared/roots.ini") &&
               GetPrivateProfileInt("A", "K", 0, "shared/roots.ini") == 1;
    }));
    EXPECT_EQ(ReadFile("home/zv.ini"), "[A]\nK=1\nL=2\n");
    EXPECT_TRUE(fs::is_symlink("shared/own.ini"));
    EXPECT_TRUE(fs::is_symlink("shared/roots.ini"));
}

// A plain file read at start-up and swapped for a link before Exit: the value read from it
// is what the save would carry into the victim's shell start-up file.
TEST_F(SharedDirectory, LinkSwappedInAfterStartUpIsNotWrittenThrough) {
    ASSERT_TRUE(As(kIntruder, [] {
        WriteFile(kPlanted,
                  std::string("[Flags]\nLASTFILESAVE=1\n[Processing]\nFILEDIRECTORYNAME=") +
                      kInjected + "\n");
        return ::chmod(kPlanted, 0666) == 0;
    }));
    int loaded[2];
    int swapped[2];
    ASSERT_EQ(::pipe(loaded), 0);
    ASSERT_EQ(::pipe(swapped), 0);
    const fs::path shared = dir_.path() / kShared;
    const pid_t victim = StartAsUser(kVictim, [&] {
        SettingsRig rig;
        if (::chdir(shared.c_str()) != 0) {
            return 2;
        }
        LoadSettings(rig.app, rig.dialog);
        // Noted before the save and reported as exit code 4, because an untouched start-up file
        // proves nothing if the injected value was never loaded.
        const bool read = rig.app.target.directory == kInjected;
        char go = 0;
        if (::write(loaded[1], &go, 1) != 1 || ::read(swapped[0], &go, 1) != 1) {
            return 3;
        }
        SaveSettings(rig.app, rig.dialog);
        return read ? 0 : 4;
    });
    ASSERT_GT(victim, 0);
    ::close(loaded[1]);
    ::close(swapped[0]);
    char go = 0;
    // Blocks until the victim has loaded the plain file. With this process's write end closed, a
    // victim that dies early ends the read with 0 instead of leaving it waiting.
    ASSERT_EQ(::read(loaded[0], &go, 1), 1);
    EXPECT_TRUE(As(kIntruder, [] {
        return ::unlink(kPlanted) == 0 && ::symlink("../home/.bashrc", kPlanted) == 0;
    }));
    ASSERT_EQ(::write(swapped[1], &go, 1), 1);
    EXPECT_EQ(WaitForChild(victim), 0);
    ::close(loaded[0]);
    ::close(swapped[1]);
    EXPECT_EQ(ReadFile(kBashrc), kRc);
    EXPECT_TRUE(fs::is_symlink(kPlanted));
}

}  // namespace
}  // namespace zv::test
