// Re-stamping on a real NTFS volume mounted with ntfs-3g: read-only, hidden, system and archive
// are cleared, every other attribute bit stays, the stamps read back exactly, and a file whose
// attributes cannot be changed ends a directory run there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/restamp.h"
#include "resources/ids.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/ntfs/ntfs_volume.h"
#include "tests/support/fake_dialog.h"

namespace zv::test {
namespace {

constexpr std::uint32_t kReadOnly = 0x01;
constexpr std::uint32_t kHidden = 0x02;
constexpr std::uint32_t kSystem = 0x04;
constexpr std::uint32_t kArchive = 0x20;
constexpr std::uint32_t kFour = kReadOnly | kHidden | kSystem | kArchive;
constexpr std::uint32_t kNormal = 0x80;  // ntfs-3g shows a word left with no bit as normal
constexpr uid_t kNobody = 65534;

// The word of combination i (0 to 15) of the four bits.
std::uint32_t Combination(unsigned i) {
    constexpr std::uint32_t kBits[] = {kReadOnly, kHidden, kSystem, kArchive};
    std::uint32_t word = 0;
    for (unsigned bit = 0; bit < 4; ++bit) {
        if ((i & (1u << bit)) != 0) {
            word |= kBits[bit];
        }
    }
    return word;
}

struct TestFile {
    std::string path;
    std::uint32_t other;  // the bit besides the four that must stay
};

class NtfsRestampTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string reason = NtfsVolume::Unavailable(); !reason.empty()) {
            GTEST_SKIP() << "no NTFS volume: " << reason;
        }
        dialog.texts[ids::kNewDateField] = "2001/02/03";
        dialog.texts[ids::kNewTimeField] = "04:05:06";
    }

    void Mount(const std::string& options = "") { volume.emplace(options); }

    // A file with content (ntfs-3g shows an empty system file as a special file), the given
    // attribute word and the old stamp.
    void MakeFile(const std::string& path, std::uint32_t attributes) {
        WriteFile(path, "content");
        SetModificationTime(path, old);
        SetNtfsAttributes(path, attributes);
        ASSERT_EQ(NtfsAttributesByGetfattr(path), attributes) << path;
    }

    // Every combination of the four, each with the not-content-indexed bit, and a sparse file
    // carrying hidden and archive; names with a leading dot and without.
    std::vector<TestFile> MakeEveryCombination() {
        std::vector<TestFile> files;
        for (unsigned i = 0; i < 16; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%sf%02u", i % 5 == 0 ? "." : "", i);
            files.push_back({*volume / name, kNtfsNotContentIndexed});
            MakeFile(files.back().path, Combination(i) | kNtfsNotContentIndexed);
        }
        const std::string sparse = *volume / "sparse";
        WriteFile(sparse, "content");
        if (::truncate(sparse.c_str(), 1 << 20) != 0) {
            ADD_FAILURE() << "cannot make " << sparse << " sparse";
        }
        SetModificationTime(sparse, old);
        SetNtfsAttributes(sparse, kNtfsSparse | kHidden | kArchive);
        files.push_back({sparse, kNtfsSparse});
        return files;
    }

    // The four are gone, the other bits are as they were, the stamp is the new one exactly.
    void ExpectCleared(const TestFile& file, time_t stamp) {
        const std::optional<std::uint32_t> word = NtfsAttributesByGetfattr(file.path);
        ASSERT_TRUE(word) << file.path;
        EXPECT_EQ(*word & kFour, 0u) << file.path << std::hex << " 0x" << *word;
        EXPECT_EQ(*word & ~kNormal & ~kFour, file.other) << file.path << std::hex << " 0x" << *word;
        const timespec modified = ModificationTime(file.path);
        EXPECT_EQ(modified.tv_sec, stamp) << file.path;
        EXPECT_EQ(modified.tv_nsec, 0) << file.path;
    }

    void ExpectUntouched(const std::string& path, std::uint32_t attributes) {
        EXPECT_EQ(NtfsAttributesByGetfattr(path), attributes) << path;
        EXPECT_EQ(ModificationTime(path).tv_sec, old) << path;
    }

    ScopedTimeZone utc{"UTC"};
    std::optional<NtfsVolume> volume;
    FakeDialog dialog;
    StampEntry entry{1, 1, "", ""};
    std::string targetPath;
    const time_t old = Utc(1999, 9, 9, 9, 9, 8);
    const time_t stamped = Utc(2001, 2, 3, 4, 5, 6);
};

TEST_F(NtfsRestampTest, ASingleFileLosesTheFourAndKeepsEveryOtherBit) {
    Mount();
    for (const TestFile& file : MakeEveryCombination()) {
        EXPECT_EQ(RestampFile(dialog, file.path, entry), 1) << file.path;
        ExpectCleared(file, stamped);
    }
}

TEST_F(NtfsRestampTest, ADirectoryRunReachesHiddenAndSystemFilesAndClearsEveryOne) {
    Mount();
    const std::vector<TestFile> files = MakeEveryCombination();
    ASSERT_EQ(RestampDirectory(dialog, volume->root() + "/", entry, targetPath), 1);
    ASSERT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(dialog.boxes[0].text,
              "Total number of files re-stamped = " + std::to_string(files.size()));
    for (const TestFile& file : files) {
        ExpectCleared(file, stamped);
    }
}

TEST_F(NtfsRestampTest, AKeptTimeReadsBackToTheHundredNanoseconds) {
    Mount();
    const std::string path = *volume / "file";
    MakeFile(path, kArchive);
    SetModificationTime(path, Utc(1999, 9, 9, 4, 5, 7), 123456789);
    entry.newTime = 0;
    ASSERT_EQ(RestampFile(dialog, path, entry), 1);
    const timespec modified = ModificationTime(path);
    EXPECT_EQ(modified.tv_sec, Utc(2001, 2, 3, 4, 5, 7));
    EXPECT_EQ(modified.tv_nsec, 123456700);  // all that NTFS keeps of it
    EXPECT_EQ(NtfsAttributesByGetfattr(path).value_or(kArchive) & kFour, 0u);
}

// With ntfs-3g's permissions, only a file's owner may change its attributes: the run, as nobody,
// stops at the one file root keeps, and the files after it stay as they were.
TEST_F(NtfsRestampTest, AFileWhoseAttributesCannotBeChangedStopsTheRunThere) {
    Mount("permissions");
    ::chmod(volume->root().c_str(), 0777);
    for (const char* name : {"a", "b", "c", "d"}) {
        const std::string path = *volume / name;
        WriteFile(path, "content");
        if (std::string(name) != "c") {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << name;
        }
        // Here a mode with write bits would clear read-only again: it comes first.
        ::chmod(path.c_str(), 0644);
        MakeFile(path, kArchive | kReadOnly);
    }
    const std::optional<int> code = RunAsNobody([&] {
        // Entry texts not taken: the file failed at its attributes, before its stamp.
        if (RestampFile(dialog, *volume / "c", entry) != 0 || !entry.dateText.empty()) {
            return 1;
        }
        return RestampDirectory(dialog, volume->root() + "/", entry, targetPath) == 0 ? 0 : 2;
    });
    ASSERT_TRUE(code) << "cannot run as nobody";
    EXPECT_EQ(*code, 0);
    for (const char* name : {"a", "b"}) {
        ExpectCleared({*volume / name, 0}, stamped);
    }
    ExpectUntouched(*volume / "c", kArchive | kReadOnly);
    ExpectUntouched(*volume / "d", kArchive | kReadOnly);
}

}  // namespace
}  // namespace zv::test
