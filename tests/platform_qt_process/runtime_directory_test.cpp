// The runtime directory is created private and refused when others could reach into it.
#include "platform/qt/process/runtime_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/profile/save_lock.h"
#include "tests/platform_qt_process/temp_dir.h"
#include "tests/support/scoped_env.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// Checks which path the code under test accepts as its runtime directory and what mode that
// directory really has on disk. RuntimeDirectory and PrivateDirectory give a bare path, while the
// Check functions also give a refusal, which GuardOffLine turns into one line of text. A refused
// directory comes back as an empty path. The parameterised suite sends a set of obstacles through
// one shared body. The umask belongs to the whole process, so tests that change it put it back
// before their first expectation. ModeOf uses lstat, so a link would show its own mode and not its
// target's.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(RuntimeDirectory, IsCreatedPrivateUnderXdgRuntimeDir) {
    TempDir temp;
    const ScopedEnv env("XDG_RUNTIME_DIR", temp.path().c_str());
    // With a mask of 0 nothing is taken from the mode given at creation: a directory asked for as
    // 0777 would stay 0777 and fail the 0700 check below.
    const mode_t oldMask = ::umask(0);  // a lax umask must not make it public
    const fs::path dir = qt::RuntimeDirectory();
    ::umask(oldMask);
    EXPECT_EQ(dir, temp.path() / "zarvelin");
    EXPECT_EQ(ModeOf(dir), 0700U);
    EXPECT_EQ(qt::RuntimeDirectory(), dir) << "an existing private directory is reused";
}

// Uses the real /tmp, with the effective user id in the name: user 1000 gets /tmp/zarvelin-1000. A
// directory already there must itself be acceptable, or the result is empty.
TEST(RuntimeDirectory, RelativeXdgRuntimeDirIsIgnored) {
    const ScopedEnv env("XDG_RUNTIME_DIR", "relative/run");
    const fs::path dir = qt::RuntimeDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir, fs::path("/tmp/zarvelin-" + std::to_string(::geteuid())));
}

struct RefusedCase {
    const char* name;
    void (*make)(const fs::path& dir);
    qt::DirectoryRefusal refusal;
    const char* why;  // in the line for standard error
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// place of its raw bytes.
void PrintTo(const RefusedCase& row, std::ostream* out) {
    *out << row.name;
}

class RuntimeDirectoryRefuses : public ::testing::TestWithParam<RefusedCase> {};

// Refused, and the one line says that the guard is off, where and why.
TEST_P(RuntimeDirectoryRefuses, DirectoryOthersCouldReach) {
    TempDir temp;
    const fs::path dir = temp.path() / "zarvelin";
    GetParam().make(dir);
    // The same obstacle is judged twice, by path here and through the environment below. The first
    // call must leave it as it was: a 0755 directory tightened to 0700 here would no longer be
    // refused there.
    EXPECT_EQ(qt::PrivateDirectory(dir), fs::path{});
    const ScopedEnv env("XDG_RUNTIME_DIR", temp.path().c_str());
    const qt::DirectoryCheck check = qt::CheckRuntimeDirectory();
    EXPECT_EQ(check.dir, fs::path{});
    EXPECT_EQ(check.tried, dir);
    EXPECT_EQ(check.refusal, GetParam().refusal);
    const std::string line = qt::GuardOffLine(check);
    EXPECT_NE(line.find("guard"), std::string::npos) << line;
    // Path and reason must stand side by side, as in "/zarvelin is a symbolic link", so a line
    // naming only one of them fails.
    EXPECT_NE(line.find(dir.string() + " " + GetParam().why), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

void MakeWithMode(const fs::path& dir, fs::perms mode) {
    fs::create_directory(dir);
    // The umask can narrow what create_directory makes, so the mode is set again explicitly. Under
    // a mask of 022, 0770 would otherwise become 0750.
    fs::permissions(dir, mode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeDirectoryRefuses,
    ::testing::Values(RefusedCase{"OpenToOthers",
                                  [](const fs::path& dir) { MakeWithMode(dir, fs::perms(0755)); },
                                  qt::DirectoryRefusal::OpenToOthers, "is open to other users"},
                      RefusedCase{"WritableByGroup",
                                  [](const fs::path& dir) { MakeWithMode(dir, fs::perms(0770)); },
                                  qt::DirectoryRefusal::OpenToOthers, "is open to other users"},
                      RefusedCase{"SymlinkToPrivateDirectory",
                                  [](const fs::path& dir) {
                                      const fs::path real = dir.parent_path() / "real";
                                      // The target would pass by itself with 0700, so the refusal
                                      // can come only from the link.
                                      MakeWithMode(real, fs::perms(0700));
                                      fs::create_directory_symlink(real, dir);
                                  },
                                  qt::DirectoryRefusal::SymbolicLink, "is a symbolic link"},
                      RefusedCase{"PlainFile",
                                  [](const fs::path& dir) { std::ofstream(dir) << "x"; },
                                  qt::DirectoryRefusal::NotADirectory, "is not a directory"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RuntimeDirectory, MissingParentIsRefused) {
    TempDir temp;
    const ScopedEnv env("XDG_RUNTIME_DIR", (temp.path() / "absent").c_str());
    const qt::DirectoryCheck check = qt::CheckRuntimeDirectory();
    EXPECT_EQ(check.dir, fs::path{});
    EXPECT_EQ(check.refusal, qt::DirectoryRefusal::CannotCreate);
    EXPECT_NE(qt::GuardOffLine(check).find(temp.path().string() + "/absent/zarvelin cannot"),
              std::string::npos);
}

TEST(RuntimeDirectory, AcceptedDirectoryGivesNoLine) {
    TempDir temp;
    const qt::DirectoryCheck check = qt::CheckPrivateDirectory(temp.path() / "zarvelin");
    EXPECT_EQ(check.refusal, qt::DirectoryRefusal::None);
    EXPECT_EQ(qt::GuardOffLine(check), "");
}

TEST(RuntimeDirectory, DirectoryOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can hand a directory to another user";
    }
    TempDir temp;
    const fs::path dir = temp.path() / "zarvelin";
    fs::create_directory(dir);
    // The mode is already right before the owner changes, which leaves ownership as the one ground
    // for refusal.
    fs::permissions(dir, fs::perms(0700));
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    const qt::DirectoryCheck check = qt::CheckPrivateDirectory(dir);
    EXPECT_EQ(check.dir, fs::path{});
    EXPECT_EQ(check.refusal, qt::DirectoryRefusal::OtherUser);
    EXPECT_NE(qt::GuardOffLine(check).find(dir.string() + " belongs to another user"),
              std::string::npos);
}

// The settings lock may make the directory first; with the owner's bits masked too, it is
// still made 0700 and taken for the atoms and the socket.
TEST(RuntimeDirectory, MadeByTheSettingsLockIsTheSame) {
    TempDir temp;
    const ScopedEnv env("XDG_RUNTIME_DIR", temp.path().c_str());
    // Masking with 0277 turns a requested 0700 into 0500, so the 0700 expected below needs the
    // mode set explicitly after creation. The lock object is a temporary and is gone at the end of
    // its statement, before RuntimeDirectory looks at the directory.
    const mode_t oldMask = ::umask(0277);
    const bool held = SaveLock().Held();
    ::umask(oldMask);
    EXPECT_TRUE(held);
    EXPECT_EQ(ModeOf(temp.path() / "zarvelin"), 0700U);
    EXPECT_EQ(qt::RuntimeDirectory(), temp.path() / "zarvelin");
}

}  // namespace
}  // namespace zv::test
