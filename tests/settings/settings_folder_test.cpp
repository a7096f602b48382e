// The settings file of a start through the desktop entry: its place, its folder, whose links.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/profile/profile.h"
#include "settings/settings.h"
#include "settings/settings_folder.h"
#include "tests/settings/settings_rig.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// Checks where a start through the desktop keeps its settings file, and whose folders and links it
// passes through to reach it. The tests that touch the disk build a tree below the rig's fresh
// directory, point rig.app.settings into it with DesktopSettingsLocation, then ask
// CheckSettingsFolder and MakeSettingsFolder directly or run a load or save and look at the disk.
// The tests on foreign links run as root, so a refusal there cannot come from missing permissions.
constexpr uid_t kOtherUser = 65534;

TEST(DesktopSettingsLocation, FollowsTheConfigurationHomeOrTheHomeFolder) {
    struct Case {
        const char* configHome;
        const char* home;
        const char* folder;
    };
    // An empty or relative configuration home counts as unset, and .config below the home folder
    // takes its place. The slashes that end "/cfg//" must be gone, because the folder is compared
    // as text.
    for (const Case& c :
         {Case{"/cfg", "/home/u", "/cfg/zarvelin"}, Case{"/cfg//", "/home/u", "/cfg/zarvelin"},
          Case{"", "/home/u", "/home/u/.config/zarvelin"},
          Case{"relative/cfg", "/home/u", "/home/u/.config/zarvelin"}}) {
        const SettingsLocation location = DesktopSettingsLocation(c.configHome, c.home);
        EXPECT_EQ(location.folder, c.folder) << c.configHome;
        EXPECT_EQ(location.file, std::string(c.folder) + "/ZARVELIN.INI") << c.configHome;
    }
    // Without a usable HOME the user's entry in the password database gives the home.
    const SettingsLocation fromEntry = DesktopSettingsLocation("", "");
    // The home in that entry depends on who runs the test, so only the two ends of the path are
    // fixed.
    EXPECT_TRUE(fromEntry.folder.starts_with('/'));
    EXPECT_TRUE(fromEntry.folder.ends_with("/.config/zarvelin"));
}

// Uses lstat, so a symbolic link would give its own mode and not its target's. The mask drops the
// file type and keeps the permission bits, which lets results be compared with values such as
// 0700.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(SettingsFolder, FirstSaveMakesTheFolderAndTheHomeAbovePrivate) {
    SettingsRig rig;
    const fs::path home = rig.dir.path() / "home";
    fs::create_directory(home);
    rig.app.settings = DesktopSettingsLocation("", home.string());
    const mode_t umaskBefore = umask(0);  // even so, the folder is no one else's
    EXPECT_EQ(CheckSettingsFolder(rig.app.settings), FolderUse::Missing);
    LoadSettings(rig.app, rig.dialog);
    EXPECT_FALSE(fs::exists(home / ".config")) << "reading made a folder";

    rig.app.options.prompt = 1;
    SaveSettings(rig.app, rig.dialog);
    // Only EXPECT checks stand between the two umask calls. An ASSERT there could return early and
    // leave the whole process with a umask of 0.
    umask(umaskBefore);

    EXPECT_EQ(ModeOf(home / ".config/zarvelin"), 0700u);
    EXPECT_EQ(ModeOf(home / ".config"), 0700u);
    EXPECT_EQ(GetPrivateProfileInt("Flags", "PROMPT", 0, rig.app.settings.file), 1);
    EXPECT_FALSE(fs::exists(rig.dir.path() / "ZARVELIN.INI")) << "written in the current folder";
    EXPECT_EQ(CountEntries(home), 1);
    // The next start reads it back.
    rig.app.options.prompt = 0;
    LoadSettings(rig.app, rig.dialog);
    EXPECT_EQ(rig.app.options.prompt, 1);
}

// The umask belongs to the whole process, so the destructor puts back the one that umask()
// returned when the new one was set, even if the scope is left early.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
    ~ScopedUmask() { umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t previous_;
};

struct NewFileCase {
    const char* name;
    bool desktop;
    mode_t umask;
    mode_t mode;
};

class SettingsNewFile : public ::testing::TestWithParam<NewFileCase> {};

// The desktop start's file lies in the user's own configuration, often in a folder others may
// list; what it holds (the last directory) is no one else's to read, whatever the umask. A file
// in the current directory is made as any program there would make it.
TEST_P(SettingsNewFile, DesktopStartMakesItReadableByTheUserAlone) {
    const NewFileCase& c = GetParam();
    SettingsRig rig;
    if (c.desktop) {
        rig.app.settings = DesktopSettingsLocation((rig.dir.path() / "cfg").string(), "");
    }
    rig.app.options.top = 1;
    {
        // Only the first save, which creates the file, runs under the case's umask; the second
        // runs under the process's own.
        const ScopedUmask mask(c.umask);
        SaveSettings(rig.app, rig.dialog);
    }
    EXPECT_EQ(ModeOf(rig.app.settings.file), c.mode);
    EXPECT_EQ(GetPrivateProfileInt("Flags", "TOP", 0, rig.app.settings.file), 1);
    // A second save finds the file as it was made.
    rig.app.options.top = 0;
    SaveSettings(rig.app, rig.dialog);
    // The fallback is 1, so a missing key cannot pass for a written 0.
    EXPECT_EQ(GetPrivateProfileInt("Flags", "TOP", 1, rig.app.settings.file), 0);
    EXPECT_EQ(ModeOf(rig.app.settings.file), c.mode);
}

// The umask 0277 would turn a mode of 0600 asked for at creation into 0400, yet the desktop file
// must still end up 0600. The terminal case is the plain rule: 0666 without the bits of 022 is
// 0644.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsNewFile,
    ::testing::Values(NewFileCase{"DesktopOpenUmask", true, 0, 0600},
                      NewFileCase{"DesktopCommonUmask", true, 022, 0600},
                      NewFileCase{"DesktopUmaskWithoutOwnerWrite", true, 0277, 0600},
                      NewFileCase{"TerminalFollowsTheUmask", false, 022, 0644}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SettingsFolder, ExistingDesktopFileKeepsItsMode) {
    SettingsRig rig;
    rig.app.settings = DesktopSettingsLocation((rig.dir.path() / "cfg").string(), "");
    ASSERT_TRUE(MakeSettingsFolder(rig.app.settings));
    for (const mode_t mode : {0644, 0640, 0604}) {
        // TOP=1 is written afresh on each turn while the rig holds 0, so every save has something
        // to change in the file.
        WriteFile(rig.app.settings.file, "[Flags]\nTOP=1\n");
        ASSERT_EQ(chmod(rig.app.settings.file.c_str(), mode), 0);
        SaveSettings(rig.app, rig.dialog);
        EXPECT_EQ(ModeOf(rig.app.settings.file), mode);
        EXPECT_EQ(GetPrivateProfileInt("Flags", "TOP", 1, rig.app.settings.file), 0);
    }
}

// Symbolic links and folders that another user owns; making them needs root.
class ForeignFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "giving a link to another user needs root";
        }
        fs::create_directories(config);
        fs::create_directories(elsewhere);
        WriteFile(elsewhere / "ZARVELIN.INI", "[Flags]\nPROMPT=1\n");
        rig.app.settings = DesktopSettingsLocation(config.string(), "/nowhere");
    }

    // lchown changes the link itself, where chown would follow it and give away the folder behind
    // it. The ASSERT returns from this helper only, not from the calling test.
    void LinkFolderOwnedBy(uid_t owner) {
        fs::create_directory_symlink(elsewhere, config / "zarvelin");
        ASSERT_EQ(lchown((config / "zarvelin").c_str(), owner, owner), 0);
    }

    // The rig has to be declared before the two paths, since their initialisers read its
    // directory.
    SettingsRig rig;
    fs::path config = rig.dir.path() / "cfg";
    fs::path elsewhere = rig.dir.path() / "elsewhere";
};

TEST_F(ForeignFolder, AnotherUsersLinkIsNeitherReadNorWrittenThrough) {
    LinkFolderOwnedBy(kOtherUser);
    EXPECT_EQ(CheckSettingsFolder(rig.app.settings), FolderUse::Refused);
    LoadSettings(rig.app, rig.dialog);
    EXPECT_EQ(rig.app.options.prompt, 0);
    rig.app.options.top = 1;
    SaveSettings(rig.app, rig.dialog);
    EXPECT_EQ(ReadFile(elsewhere / "ZARVELIN.INI"), "[Flags]\nPROMPT=1\n");
}

TEST_F(ForeignFolder, OwnAndRootsLinksAreFollowed) {
    // The process is root here, so this one link stands for both the user's own and root's.
    LinkFolderOwnedBy(0);
    EXPECT_EQ(CheckSettingsFolder(rig.app.settings), FolderUse::Usable);
    LoadSettings(rig.app, rig.dialog);
    EXPECT_EQ(rig.app.options.prompt, 1);
    SaveSettings(rig.app, rig.dialog);
    EXPECT_EQ(GetPrivateProfileInt("Flags", "TOP", -1, (elsewhere / "ZARVELIN.INI").string()), 0);
}

TEST_F(ForeignFolder, AnotherUsersLinkAsConfigurationHomeOrTheirFolderIsRefused) {
    fs::remove_all(config);
    fs::create_directory_symlink(elsewhere, config);
    ASSERT_EQ(lchown(config.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_FALSE(MakeSettingsFolder(rig.app.settings));
    EXPECT_FALSE(fs::exists(elsewhere / "zarvelin"));

    // This removes the link alone; the folder it points to stays.
    fs::remove(config);
    fs::create_directories(config / "zarvelin");
    ASSERT_EQ(chown((config / "zarvelin").c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(CheckSettingsFolder(rig.app.settings), FolderUse::Refused);
    EXPECT_FALSE(MakeSettingsFolder(rig.app.settings));
}

TEST_F(ForeignFolder, ADanglingLinkOrAFileInItsPlaceIsRefused) {
    // A folder made through this link would appear as "gone", which is why that name is looked for
    // afterwards.
    fs::create_directory_symlink(rig.dir.path() / "gone", config / "zarvelin");
    EXPECT_FALSE(MakeSettingsFolder(rig.app.settings));
    EXPECT_FALSE(fs::exists(rig.dir.path() / "gone"));
    fs::remove(config / "zarvelin");
    WriteFile(config / "zarvelin", "");
    EXPECT_FALSE(MakeSettingsFolder(rig.app.settings));
}

// Links on the way to the configuration home are judged as the last one is.
TEST_F(ForeignFolder, AnotherUsersLinkAboveTheConfigurationHomeIsRefused) {
    fs::create_directories(elsewhere / "cfg");
    const fs::path up = rig.dir.path() / "up";
    fs::create_directory_symlink(elsewhere, up);
    ASSERT_EQ(lchown(up.c_str(), kOtherUser, kOtherUser), 0);
    rig.app.settings = DesktopSettingsLocation((up / "cfg").string(), "/nowhere");
    EXPECT_EQ(CheckSettingsFolder(rig.app.settings), FolderUse::Refused);
    rig.app.options.top = 1;
    SaveSettings(rig.app, rig.dialog);
    EXPECT_FALSE(fs::exists(elsewhere / "cfg/zarvelin"));

    // Only the link's owner changes, and the answer goes from Refused to Missing: the way is now
    // accepted, but the zarvelin folder does not exist until the save makes it.
    ASSERT_EQ(lchown(up.c_str(), 0, 0), 0);
    EXPECT_EQ(CheckSettingsFolder(rig.app.settings), FolderUse::Missing);
    SaveSettings(rig.app, rig.dialog);
    EXPECT_EQ(ModeOf(elsewhere / "cfg/zarvelin"), 0700u);
    EXPECT_EQ(GetPrivateProfileInt("Flags", "TOP", 0, rig.app.settings.file), 1);
}

}  // namespace
}  // namespace zv::test
