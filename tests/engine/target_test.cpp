// The file-dialog records, the inspection of a chosen target and the checks before a re-stamp.
#include "engine/target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dosfs/find.h"
#include "resources/ids.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/support/fake_dialog.h"

namespace zv::test {
namespace {

using zv::test::PrintTo;  // NOLINT(misc-unused-using-decls): gtest finds it by ADL

// Follows a target from the file dialog to the check before a re-stamp. The Prepare functions set
// up a dialog record that writes into the TargetState, InspectTarget splits the chosen path and
// shows its stamp, and ValidateTarget decides whether the target can be used, replacing a
// directory pattern with a file it found. The mode flags in the TargetState choose between a
// single file and a directory, and a failed inspection clears them.
TEST(PrepareDialogs, FillTheRecordForEachMode) {
    FakeDialog owner;
    TargetState target{"/old/path", "/start/dir/", "path", 1, 0};
    OpenFileName record;
    record.customFilter = &target.targetPath;  // stale: must be cleared

    PrepareFileDialog(&owner, target, record);
    EXPECT_TRUE(target.targetPath.empty());
    EXPECT_TRUE(target.fileTitle.empty());
    EXPECT_EQ(record.structSize, sizeof(OpenFileName));
    EXPECT_EQ(record.owner, &owner);
    EXPECT_EQ(record.filter, &kAllFilesFilter);
    EXPECT_EQ(record.customFilter, nullptr);
    EXPECT_EQ(record.maxCustomFilter, 0u);
    EXPECT_EQ(record.filterIndex, 1u);
    // The record points into target and does not copy it, so target must live as long as the
    // record is in use.
    EXPECT_EQ(record.file, &target.targetPath);
    EXPECT_EQ(record.maxFile, static_cast<std::size_t>(PATH_MAX));
    EXPECT_EQ(record.fileTitle, &target.fileTitle);
    EXPECT_EQ(record.maxFileTitle, static_cast<std::size_t>(PATH_MAX));
    EXPECT_EQ(record.initialDir, "/start/dir/");
    EXPECT_EQ(record.title, "Select a Target File for re-Stamping");
    EXPECT_EQ(record.flags, ofn::kHideReadOnly | ofn::kPathMustExist | ofn::kFileMustExist);

    // The same record is prepared a second time, so the title pointer and its size from file mode
    // must be reset, not merely left unset.
    target.targetPath = "/chosen";
    PrepareDirectoryDialog(&owner, target, record);
    EXPECT_TRUE(target.targetPath.empty());
    EXPECT_EQ(record.file, &target.targetPath);
    EXPECT_EQ(record.fileTitle, nullptr);
    EXPECT_EQ(record.maxFileTitle, 0u);
    EXPECT_EQ(record.title, "Select any File to choose the Target Directory for re-Stamping");
    EXPECT_EQ(record.flags, ofn::kHideReadOnly | ofn::kPathMustExist | ofn::kFileMustExist);
}

TEST(PrepareDialogs, TheFilterShowsEveryFile) {
    EXPECT_EQ(kAllFilesFilter.description, "All Files (*.*)");
    // Covers names without a dot, with a leading dot and with two dots; a pattern that insisted on
    // a dot would hide README.
    for (const char* name : {"a.txt", "README", ".profile", "a.b.c"}) {
        EXPECT_TRUE(dosfs::MatchesDosPattern(kAllFilesFilter.pattern, name)) << name;
    }
}

class InspectTargetTest : public ::testing::Test {
  protected:
    ScopedTimeZone utc{"UTC"};
    TempDir dir;
    FakeDialog dialog;
    TargetState target;
};

TEST_F(InspectTargetTest, SplitsThePathAndShowsTheStamp) {
    WriteFile(dir / "file.txt");
    SetModificationTime(dir / "file.txt", Utc(2001, 2, 3, 4, 5, 7));
    target.targetPath = dir / "file.txt";
    target.fileMode = 1;
    InspectTarget(dialog, target);
    EXPECT_EQ(target.directory, dir.path() + "/");
    EXPECT_EQ(target.fileTitle, "file.txt");
    // The file's second 7 is odd and appears as 06, as the time word holds even seconds.
    EXPECT_EQ(dialog.Text(ids::kCurrentDateField), "2001/02/03");
    EXPECT_EQ(dialog.Text(ids::kCurrentTimeField), "04:05:06");
    EXPECT_EQ(dialog.Text(ids::kTargetField), dir / "file.txt");
    EXPECT_EQ(target.fileMode, 1);
}

// The field shows the directory with *.* in place of the picked file. A time in 1970 does not fit
// the words, which count from 1980, so both are shown as zero, with month and day 00.
TEST_F(InspectTargetTest, DirectoryModeShowsTheDirectoryPattern) {
    WriteFile(dir / "picked");
    SetModificationTime(dir / "picked", Utc(1970, 1, 1));  // outside the words' years
    target.targetPath = dir / "picked";
    target.directoryMode = 1;
    InspectTarget(dialog, target);
    EXPECT_EQ(dialog.Text(ids::kTargetField), dir.path() + "/*.*");
    EXPECT_EQ(dialog.Text(ids::kCurrentDateField), "1980/00/00");
    EXPECT_EQ(dialog.Text(ids::kCurrentTimeField), "00:00:00");
    EXPECT_EQ(target.directoryMode, 1);
}

TEST_F(InspectTargetTest, AFailureClearsTheStampAndFlagsAndShowsTheNamedTarget) {
    MakeFifo(dir / "fifo");
    for (const std::string& path : {dir / "missing", dir / "fifo", dir.path()}) {
        dialog.texts[ids::kCurrentDateField] = "before";
        dialog.texts[ids::kTargetField] = "an older target";
        // Directory mode is on at the start, yet after a failure the field must show the path as
        // named and not a pattern, and both flags must be off.
        target = {path, "", "", 0, 1};
        InspectTarget(dialog, target);
        EXPECT_EQ(dialog.Text(ids::kCurrentDateField), "") << path;
        EXPECT_EQ(dialog.Text(ids::kCurrentTimeField), "") << path;
        EXPECT_EQ(target.fileMode + target.directoryMode, 0) << path;
        EXPECT_EQ(dialog.Text(ids::kTargetField), path);
    }
}

TEST_F(InspectTargetTest, AFileInTheRootHasTheRootAsDirectory) {
    // The file does not exist, so this also shows that the path is split even when the inspection
    // fails. The directory keeps its slash and is not left empty.
    target.targetPath = "/zv-no-such-file";
    InspectTarget(dialog, target);
    EXPECT_EQ(target.directory, "/");
    EXPECT_EQ(target.fileTitle, "zv-no-such-file");
}

// The text is a std::string because one row builds its value at run time; a pointer into that
// temporary would dangle.
struct TextCase {
    const char* name;
    std::string text;
};

class RefusedTargetText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RefusedTargetText, IsRefused) {
    TargetState target{GetParam().text, "/", "", 1, 0};
    EXPECT_EQ(ValidateTarget(target), 0);
}

// "/.." is three characters long and names an existing directory, so it has to fail on its kind.
// The last row is exactly PATH_MAX characters, which is already too long because the limit
// includes the terminating null.
INSTANTIATE_TEST_SUITE_P(
    Engine, RefusedTargetText,
    ::testing::Values(TextCase{"Empty", ""}, TextCase{"OneCharacter", "/"},
                      TextCase{"TwoCharacters", "/a"}, TextCase{"OnlyBlanks", "     "},
                      TextCase{"RootDirectory", "/.."}, TextCase{"ADirectory", "/tmp"},
                      TextCase{"DeviceFile", "/dev/null"},
                      TextCase{"BeyondTheLimit", "/" + std::string(PATH_MAX - 1, 'a')}),
    RowName());

TEST(ValidateTarget, AcceptsAnExistingFileWithBlanksAroundItsName) {
    const TempDir dir;
    WriteFile(dir / " spaced ");
    TargetState target{dir / " spaced ", "", "", 1, 0};
    EXPECT_EQ(ValidateTarget(target), 1);
    // The blanks belong to the name and must not be trimmed, or a different file would be looked
    // up.
    EXPECT_EQ(target.targetPath, dir / " spaced ");
}

// The search skips the subdirectory but counts a hidden file, and on success the pattern in
// targetPath is replaced by the path of the file found.
TEST(ValidateTarget, DirectoryModeTakesTheFirstPlainFile) {
    const TempDir dir;
    ::mkdir((dir / "sub").c_str(), 0755);
    const std::string directory = dir.path() + "/";
    TargetState target{directory + "*.*", directory, "", 0, 1};
    EXPECT_EQ(ValidateTarget(target), 0);  // only a subdirectory

    WriteFile(dir / ".hidden");
    // Sets the pattern again, so the second call does not depend on what the refused one left in
    // targetPath.
    target.targetPath = directory + "*.*";
    EXPECT_EQ(ValidateTarget(target), 1);
    EXPECT_EQ(target.targetPath, dir / ".hidden");
}

}  // namespace
}  // namespace zv::test
