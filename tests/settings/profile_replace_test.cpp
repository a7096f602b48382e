// Where a profile write lands and what it leaves: protected files, links, litter, two writers.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/profile/profile.h"
#include "tests/settings/work_dir.h"
#include "tests/support/child_process.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char kFile[] = "./TEST.INI";
constexpr const char kText[] = "[A]\nK=1\n";

ino_t InodeOf(const char* path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path, &st), 0) << path;
    return st.st_ino;
}

// Without a write bit the file stays as it is, even for root, whom the system lets write it.
TEST(ProfileReplace, WriteProtectedFileIsLeftAsItIs) {
    WorkDir dir;
    WriteFile(kFile, kText);
    ASSERT_EQ(::chmod(kFile, 0444), 0);
    const ino_t before = InodeOf(kFile);
    EXPECT_FALSE(WritePrivateProfileString("A", "K", "2", kFile));
    EXPECT_EQ(ReadFile(kFile), kText);
    EXPECT_EQ(InodeOf(kFile), before) << "replaced by the rename";

    if (::geteuid() != 0) {
        return;
    }
    // An ordinary user in a directory of their own: their read-only file, and a file of
    // another user that they could rename over but not write.
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(kFile, kNobody, kNobody), 0);
    WriteFile("./ROOTS.INI", kText);
    ASSERT_EQ(::chmod("./ROOTS.INI", 0644), 0);
    const auto refused = [] {
        return ::access(".", W_OK) == 0 && !WritePrivateProfileString("A", "K", "2", kFile) &&
               !WritePrivateProfileString("A", "K", "2", "./ROOTS.INI");
    };
    EXPECT_EQ(RunAsOrdinaryUser([&] { return refused() ? 0 : 1; }), 0);
    EXPECT_EQ(ReadFile(kFile), kText);
    EXPECT_EQ(ReadFile("./ROOTS.INI"), kText);
    EXPECT_EQ(InodeOf(kFile), before);
    EXPECT_EQ(CountEntries(dir.path()), 2) << "a temporary file was left behind";
}

TEST(ProfileReplace, SymbolicLinksAreFollowedToTheirTarget) {
    WorkDir dir;
    fs::create_directory("real");
    fs::create_directory("sub");
    WriteFile("real/TARGET.INI", kText);
    // Two hops, the second relative to the directory of the link that holds it.
    fs::create_symlink("../real/TARGET.INI", "sub/link.ini");
    fs::create_symlink("sub/link.ini", "TEST.INI");
    const ino_t before = InodeOf("real/TARGET.INI");

    ASSERT_TRUE(WritePrivateProfileString("A", "K", "2", kFile));

    EXPECT_TRUE(fs::is_symlink("TEST.INI"));
    EXPECT_TRUE(fs::is_symlink("sub/link.ini"));
    EXPECT_EQ(ReadFile("real/TARGET.INI"), "[A]\nK=2\n");
    EXPECT_NE(InodeOf("real/TARGET.INI"), before) << "written in place, not replaced";
    EXPECT_EQ(CountEntries("real"), 1) << "a temporary file was left behind";
    EXPECT_EQ(CountEntries("sub"), 1);
    EXPECT_EQ(CountEntries(dir.path()), 3);

    // A link to a file not there yet creates it where the link points.
    fs::create_symlink("real/NEW.INI", "NEW.INI");
    ASSERT_TRUE(WritePrivateProfileString("A", "K", "3", "./NEW.INI"));
    EXPECT_TRUE(fs::is_symlink("NEW.INI"));
    EXPECT_EQ(ReadFile("real/NEW.INI"), "[A]\nK=3\n");

    fs::create_symlink("LOOP.INI", "LOOP.INI");
    EXPECT_FALSE(WritePrivateProfileString("A", "K", "4", "./LOOP.INI"));
    EXPECT_TRUE(fs::is_symlink("LOOP.INI"));
}

constexpr const char kLitter[] = ".zarvelin-save-0123456789abcdef.tmp";

// What a save killed between creating its temporary file and the rename leaves is removed by
// the next save, in the directory the link leads to; nothing else is, even names of the same
// look that other programs or the user gave their files.
TEST(ProfileReplace, OnlyTheLitterOfAKilledSaveIsRemoved) {
    WorkDir dir;
    fs::create_directory("docs");
    WriteFile("docs/TEST.INI", kText);
    fs::create_symlink("docs/TEST.INI", "TEST.INI");
    WriteFile(std::string("docs/") + kLitter, "[A]\nK=half");
    const std::vector<std::string> kept = {
        ".report.txt.20240101.tmp",             // another program's half-written file
        ".TEST.INI.20240101.tmp",               // the user's own
        ".zarvelin-save-0123456789ABCDEF.tmp",  // not the mark
        ".zarvelin-save-0123456789abcde.tmp",
        "zarvelin-save-0123456789abcdef.tmp",
        "victim"};
    for (const std::string& name : kept) {
        WriteFile("docs/" + name, "keep");
    }
    // Only plain files are removed.
    fs::create_symlink("victim", "docs/.zarvelin-save-1111111111111111.tmp");
    fs::create_directory("docs/.zarvelin-save-2222222222222222.tmp");
    // A save that still runs holds its file locked.
    const std::string live = "docs/.zarvelin-save-3333333333333333.tmp";
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open(live.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        char go = 0;
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        ::_exit(locked && ::write(ready[1], &go, 1) == 1 && ::read(done[0], &go, 1) == 1 ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    ::close(ready[1]);
    ::close(done[0]);
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    std::vector<std::string> others;
    if (::geteuid() == 0) {
        const std::string theirs = "docs/.zarvelin-save-4444444444444444.tmp";
        WriteFile(theirs, "keep");
        ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);  // not this user's
        others.push_back(theirs);
    }

    ASSERT_TRUE(WritePrivateProfileString("A", "K", "2", kFile));

    EXPECT_EQ(::write(done[1], &go, 1), 1);
    EXPECT_EQ(WaitForChild(writer), 0);
    ::close(ready[0]);
    ::close(done[1]);
    EXPECT_FALSE(fs::exists(std::string("docs/") + kLitter));
    for (const std::string& name : kept) {
        EXPECT_EQ(ReadFile("docs/" + name), "keep") << name;
    }
    EXPECT_TRUE(fs::is_symlink("docs/.zarvelin-save-1111111111111111.tmp"));
    EXPECT_TRUE(fs::is_directory("docs/.zarvelin-save-2222222222222222.tmp"));
    EXPECT_TRUE(fs::exists(live)) << "a living save's file was taken";
    for (const std::string& name : others) {
        EXPECT_TRUE(fs::exists(name)) << name;
    }
    EXPECT_EQ(ReadFile("docs/TEST.INI"), "[A]\nK=2\n");
}

// The temporary name does not grow with the file's: a link to a name of 245 bytes is saved.
TEST(ProfileReplace, LongNameIsSavedThroughALink) {
    WorkDir dir;
    const std::string name(245, 'n');
    WriteFile(name, kText);
    fs::create_symlink(name, "TEST.INI");
    ASSERT_TRUE(WritePrivateProfileString("A", "K", "2", kFile));
    EXPECT_EQ(ReadFile(name), "[A]\nK=2\n");
    EXPECT_EQ(CountEntries(dir.path()), 2) << "a temporary file was left behind";
}

// Saves of several processes at once each land whole: none loses another's key, and none takes
// another's temporary file for litter.
TEST(ProfileReplace, ConcurrentWritersLoseNothing) {
    WorkDir dir;
    constexpr int kWriters = 4;
    constexpr int kRounds = 10;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = ::fork();
        if (child == 0) {
            bool ok = true;
            for (int round = 0; round < kRounds; ++round) {
                ok = WritePrivateProfileString("A", "K" + std::to_string(writer),
                                               std::to_string(round), kFile) &&
                     ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    for (int writer = 0; writer < kWriters; ++writer) {
        EXPECT_EQ(GetPrivateProfileInt("A", "K" + std::to_string(writer), -1, kFile), kRounds - 1)
            << writer;
    }
    EXPECT_EQ(CountEntries(dir.path()), 1) << "a temporary file was left behind";
}

}  // namespace
}  // namespace zv::test
