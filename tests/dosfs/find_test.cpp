// DOS pattern matching and the listing of plain files, its end and its errors.
#include "platform/dosfs/find.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "tests/dosfs/fs_test_support.h"

namespace zv::test {
namespace {

using zv::test::PrintTo;  // NOLINT(misc-unused-using-decls): gtest finds it by ADL

using dosfs::DirectoryFind;
using dosfs::FsError;
using dosfs::MatchesDosPattern;
namespace attr = dosfs::attr;

// Checks DOS wildcard matching against a table of patterns and file names, then runs directory
// searches on real temporary directories. FindAll drives a search to its first status other than
// None and hands that status back, so a test can compare both the names found and the reason the
// search stopped. The unreadable directory is searched through RunAsOrdinaryUser, because
// permission bits do not bind root.
struct MatchCase {
    const char* name;
    const char* pattern;
    const char* file;
    bool matches;
};

class DosPattern : public ::testing::TestWithParam<MatchCase> {};

TEST_P(DosPattern, Matches) {
    EXPECT_EQ(MatchesDosPattern(GetParam().pattern, GetParam().file), GetParam().matches);
}

// RowName turns the name field into the test name, so each row needs a unique one made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Dosfs, DosPattern,
    ::testing::Values(MatchCase{"AllFilesDotted", "*.*", "a.txt", true},
                      MatchCase{"AllFilesUndotted", "*.*", "README", true},
                      MatchCase{"AllFilesLeadingDot", "*.*", ".profile", true},
                      MatchCase{"AllFilesManyDots", "*.*", "a.tar.gz", true},
                      MatchCase{"ExtensionIgnoresCase", "*.TXT", "notes.txt", true},
                      MatchCase{"ExtensionMustEnd", "*.txt", "notes.txt.bak", false},
                      MatchCase{"AnyExtensionMeansNoneToo", "notes.*", "notes", true},
                      MatchCase{"QuestionMarkIsOneCharacter", "?.c", "ab.c", false},
                      MatchCase{"QuestionMarkMatches", "a?.c", "ab.c", true},
                      MatchCase{"StarInTheMiddle", "a*z", "abcz", true},
                      MatchCase{"ExactName", "abc", "abd", false}),
    RowName());

// The set makes the result independent of directory order, but it also hides a name returned
// twice. If First fails, the result is empty and end holds that error.
std::set<std::string> FindAll(const std::string& pattern, unsigned mask, FsError& end) {
    std::set<std::string> names;
    DirectoryFind find;
    FsError status = find.First(pattern, mask).error;
    while (status == FsError::None) {
        names.insert(find.Name());
        status = find.Next().error;
    }
    end = status;
    return names;
}

TEST(DirectoryFind, YieldsPlainFilesOnly) {
    const TempDir dir;
    const TempDir outside;
    MakeMixedDirectory(dir.path(), outside.path());
    WriteFile(dir / "README");

    FsError end = FsError::None;
    const unsigned mask = attr::kReadOnly | attr::kHidden | attr::kSystem;
    // The mask lacks kDirectory, so sub is left out. The FIFO and both links stay out under every
    // mask tried here.
    EXPECT_EQ(FindAll(dir / "*.*", mask, end),
              (std::set<std::string>{"plain", "README", ".hidden", "readonly"}));
    EXPECT_EQ(end, FsError::NoMoreFiles);

    EXPECT_EQ(FindAll(dir / "*.*", attr::kReadOnly, end),
              (std::set<std::string>{"plain", "README", "readonly"}));
    // readonly is listed although this mask lacks kReadOnly, while .hidden does need kHidden.
    EXPECT_EQ(FindAll(dir / "*.*", attr::kDirectory, end),
              (std::set<std::string>{"plain", "README", "readonly", "sub"}));
    EXPECT_EQ(FindAll(dir / "r*", mask, end), (std::set<std::string>{"README", "readonly"}));
}

TEST(DirectoryFind, TellsTheEndFromAFailure) {
    const TempDir dir;
    ::mkdir((dir / "empty").c_str(), 0755);
    WriteFile(dir / "file");
    DirectoryFind find;
    EXPECT_EQ(find.First(dir / "empty/*.*", 7).error, FsError::NoMoreFiles);
    EXPECT_EQ(find.First(dir / "*.none", 7).error, FsError::NoMoreFiles);
    EXPECT_EQ(find.First(dir / "missing/*.*", 7).error, FsError::NotFound);
    EXPECT_EQ(find.First(dir / "file/*.*", 7).error, FsError::NotFound);
    // The slash plus kMaxPathLength letters is one character over kMaxPathLength.
    EXPECT_EQ(find.First("/" + std::string(dosfs::kMaxPathLength, 'a'), 7).error,
              FsError::PathTooLong);
    // After a failed First, Next reports the end and does not repeat PathTooLong.
    EXPECT_EQ(find.Next().error, FsError::NoMoreFiles);
}

TEST(DirectoryFind, AnUnreadableDirectoryIsAFailureNotAnEnd) {
    // mkdtemp creates the directory with mode 0700. It is opened up so that the ordinary user can
    // pass through it and the refusal comes from locked itself.
    const TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    // Mode 0311 grants no one read permission: the owner can still create a file inside, but
    // listing is denied.
    const std::string locked = dir / "locked";
    ::mkdir(locked.c_str(), 0311);
    WriteFile(locked + "/file");
    const auto run = [&] {
        DirectoryFind find;
        return find.First(locked + "/*.*", 7).error == FsError::AccessDenied ? 0 : 1;
    };
    // Permissions bind anyone but root, the owner included.
    const auto code = RunAsOrdinaryUser(run);
    if (!code) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace zv::test
