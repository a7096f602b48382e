// A listing that fails once a file was found: no file system fails a listing on demand, so the
// listing's reads are wrapped at link time and made to fail from a chosen moment on.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "engine/restamp.h"
#include "resources/ids.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/engine/mutating_dialog.h"

namespace {
bool failReads = false;  // from the moment it is set, every read of a listing fails
}  // namespace

extern "C" dirent* __real_readdir(DIR* dir);  // NOLINT(bugprone-reserved-identifier)

extern "C" dirent* __wrap_readdir(DIR* dir) {  // NOLINT(bugprone-reserved-identifier)
    if (failReads) {
        errno = EIO;
        return nullptr;
    }
    return __real_readdir(dir);
}

namespace zv::test {
namespace {

TEST(RestampDirectoryListing, AListingThatFailsAfterAFileWasFoundFailsTheRun) {
    const ScopedTimeZone utc("UTC");
    const TempDir dir;
    for (const char* name : {"a", "b", "c"}) {
        WriteFile(dir / name);
    }
    failReads = false;
    MutatingDialog dialog(0, [] { failReads = true; });
    dialog.texts[ids::kNewDateField] = "2001/02/03";
    dialog.texts[ids::kNewTimeField] = "04:05:06";
    StampEntry entry{1, 1, "", ""};
    std::string targetPath;
    const int result = RestampDirectory(dialog, dir.path() + "/", entry, targetPath);
    failReads = false;
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dialog.boxes.empty());
    EXPECT_EQ(ModificationTime(targetPath).tv_sec, Utc(2001, 2, 3, 4, 5, 6));  // the one found

    // Failing from the start, it is a find first that finds nothing.
    failReads = true;
    FakeDialog first;
    const int firstResult = RestampDirectory(first, dir.path() + "/", entry, targetPath);
    failReads = false;
    EXPECT_EQ(firstResult, 1);
    ASSERT_EQ(first.boxes.size(), 1u);
    EXPECT_EQ(first.boxes[0].text, "Total number of files re-stamped = 0");
}

}  // namespace
}  // namespace zv::test
