// Directory runs: plain files only, never through a link, the count, and what a failure leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "engine/restamp.h"
#include "resources/ids.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/support/fake_dialog.h"

namespace zv::test {
namespace {

// These tests run RestampDirectory on temporary directories and check its result, the message box
// it leaves, and the times and modes of the files afterwards. The fixture holds what the run works
// on: a scripted dialog with a valid new date and time, an entry with both options on, and the
// path the run writes back. Run passes the directory on unchanged, so callers end it with a slash.
// The outcomes differ: a run that completes returns 1 with one box giving the count, even for zero
// files, while a failed one returns 0 and shows no box.
class RestampDirectoryTest : public ::testing::Test {
  protected:
    RestampDirectoryTest() {
        dialog.texts[ids::kNewDateField] = "2001/02/03";
        dialog.texts[ids::kNewTimeField] = "04:05:06";
    }
    int Run(const std::string& directory) {
        return RestampDirectory(dialog, directory, entry, targetPath);
    }
    std::string Count(int count) const {
        return "Total number of files re-stamped = " + std::to_string(count);
    }

    // Declared first, so the zone is in force before the other members are built and until they
    // are gone.
    ScopedTimeZone utc{"UTC"};
    TempDir dir;
    FakeDialog dialog;
    StampEntry entry{1, 1, "", ""};
    std::string targetPath;
    const time_t old = Utc(1999, 9, 9);
    const time_t stamped = Utc(2001, 2, 3, 4, 5, 6);
};

TEST_F(RestampDirectoryTest, StampsEveryPlainFileAndNothingElse) {
    const TempDir outside;
    MakeMixedDirectory(dir.path(), outside.path());
    for (const std::string& path :
         {dir / "sub/inner", dir / "sub", dir / "fifo", outside / "target", dir / "link"}) {
        SetModificationTime(path, old);
    }

    ASSERT_EQ(Run(dir.path() + "/"), 1);
    ASSERT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(dialog.boxes[0], (ShownBox{Count(3), "Directory Modification Complete", mb::kOk}));
    for (const char* name : {"plain", ".hidden", "readonly"}) {
        EXPECT_EQ(ModificationTime(dir / name).tv_sec, stamped) << name;
    }
    EXPECT_EQ(Mode(dir / "readonly"), 0644u);
    EXPECT_EQ(dialog.keptResponsive, 3) << "the window may respond at each file's turn";
    for (const std::string& path :
         {dir / "sub/inner", dir / "sub", dir / "fifo", outside / "target", dir / "link"}) {
        EXPECT_EQ(ModificationTime(path).tv_sec, old) << path;
    }
    EXPECT_EQ(targetPath.rfind(dir.path() + "/", 0), 0u);
}

// Whatever keeps find first from finding a file, the run ends with the count 0 and changes
// nothing.
TEST_F(RestampDirectoryTest, AFindFirstThatFindsNothingCountsZero) {
    ::mkdir((dir / "empty").c_str(), 0755);
    ::mkdir((dir / "onlydirs").c_str(), 0755);
    ::mkdir((dir / "onlydirs/sub").c_str(), 0755);
    WriteFile(dir / "file");
    SetModificationTime(dir / "file", old);
    MakeSymlink(dir / "loop2", dir / "loop1");
    MakeSymlink(dir / "loop1", dir / "loop2");
    const std::string tooLong(NAME_MAX + 1, 'n');
    for (const std::string& directory :
         {dir / "empty/", dir / "onlydirs/", dir / "missing/", dir / "file/", dir / "loop1/",
          dir / tooLong + "/", dir / std::string("nul\0/", 5)}) {
        SCOPED_TRACE(directory.substr(dir.path().size()));
        dialog.boxes.clear();
        EXPECT_EQ(Run(directory), 1);
        ASSERT_EQ(dialog.boxes.size(), 1u);
        EXPECT_EQ(dialog.boxes[0].text, Count(0));
    }
    EXPECT_EQ(ModificationTime(dir / "file").tv_sec, old);
}

TEST_F(RestampDirectoryTest, ARefusedEntryStopsAtTheFirstFileSilently) {
    for (const char* name : {"a", "b", "c"}) {
        WriteFile(dir / name);
        ::chmod((dir / name).c_str(), 0444);
        SetModificationTime(dir / name, old);
    }
    // There is no month 13, so the entry is refused when the first file is worked on.
    dialog.texts[ids::kNewDateField] = "2001/13/03";
    EXPECT_EQ(Run(dir.path() + "/"), 0);
    EXPECT_TRUE(dialog.boxes.empty());
    // Which file is listed first is unknown, so the cleared ones are counted instead of named.
    int cleared = 0;
    for (const char* name : {"a", "b", "c"}) {
        cleared += Mode(dir / name) == 0644u;
        EXPECT_EQ(ModificationTime(dir / name).tv_sec, old) << name;
    }
    EXPECT_EQ(cleared, 1);  // only the first file found lost its read-only bit
}

TEST_F(RestampDirectoryTest, BothOptionsOffCountsEveryFileAndKeepsItsTime) {
    entry = {0, 0, "", ""};
    WriteFile(dir / "a");
    WriteFile(dir / "b");
    // The odd nanoseconds would reveal a time written back in whole seconds.
    SetModificationTime(dir / "a", old, 987654321);
    ASSERT_EQ(Run(dir.path() + "/"), 1);
    EXPECT_EQ(dialog.boxes.at(0).text, Count(2));
    EXPECT_EQ(ModificationTime(dir / "a").tv_sec, old);
    EXPECT_EQ(ModificationTime(dir / "a").tv_nsec, 987654321);
}

TEST_F(RestampDirectoryTest, AnUnreadableDirectoryCountsZero) {
    ::chmod(dir.path().c_str(), 0755);
    // Mode 0311 lets the owner create and reach files by name but not list them, so only the
    // listing fails.
    const std::string locked = dir / "locked";
    ::mkdir(locked.c_str(), 0311);
    WriteFile(locked + "/file");
    SetModificationTime(locked + "/file", old);
    const auto run = [&] {
        FakeDialog child;
        StampEntry childEntry{0, 0, "", ""};
        std::string childPath;
        const int result = RestampDirectory(child, locked + "/", childEntry, childPath);
        return result == 1 && child.boxes.size() == 1 && child.boxes[0].text == Count(0) ? 0 : 1;
    };
    // Permissions bind anyone but root, the owner included.
    const auto code = RunAsOrdinaryUser(run);
    if (!code) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(ModificationTime(locked + "/file").tv_sec, old);
}

// A directory whose path is exactly length bytes long (ending in '/').
std::string DeepDirectory(const TempDir& root, std::size_t length) {
    // Each level is made and opened relative to its parent's descriptor, so no call has to resolve
    // the long path.
    std::string path = root.path();
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    while (path.size() < length - 1) {
        const std::size_t remaining = length - 1 - path.size();  // for "/" + name
        std::size_t size = remaining - 1;
        if (size > 200) {
            // Leaving one byte would allow only a slash and an empty name. With 202 remaining, a
            // name of 200 takes 201 and leaves 1; 199 takes 200 and leaves 2, enough for a slash
            // and one letter.
            size = remaining - 201 == 1 ? 199 : 200;
        }
        const std::string name(size, 'd');
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += "/" + name;
    }
    ::close(fd);
    return path + "/";
}

TEST_F(RestampDirectoryTest, PathsBeyondThePlatformLimitFailTheRun) {
    // The pattern itself would pass the limit.
    EXPECT_EQ(Run("/" + std::string(PATH_MAX - 4, 'a') + "/"), 0);

    // The directory fits, directory + name would not: refused, never cut.
    const std::string deep = DeepDirectory(dir, PATH_MAX - 8);
    // Adding the eight-byte name gives exactly PATH_MAX bytes, which leaves no room for the
    // terminating null.
    ASSERT_EQ(deep.size(), static_cast<std::size_t>(PATH_MAX - 8));
    const int fd = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ::close(::openat(fd, "eightchr", O_CREAT | O_WRONLY, 0644));
    ::close(fd);
    EXPECT_EQ(Run(deep), 0);
    // The dialog was not cleared in between, so this covers both runs.
    EXPECT_TRUE(dialog.boxes.empty());
}

}  // namespace
}  // namespace zv::test
