// Re-stamping on a real FAT volume through the kernel's vfat driver: read-only, hidden, system
// and archive are cleared on the image itself, the stamp is kept in two seconds, the system bit
// binds where the volume says only a privileged user may clear it, and a read-only volume stays
// as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/restamp.h"
#include "resources/ids.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/fat/fat_volume.h"
#include "tests/support/fake_dialog.h"

namespace zv::test {
namespace {

using namespace dos_bit;

class FatRestampTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string reason = FatVolume::Unavailable(); !reason.empty()) {
            GTEST_SKIP() << "no FAT volume: " << reason;
        }
        volume.emplace();
        dialog.texts[ids::kNewDateField] = "2001/02/03";
        dialog.texts[ids::kNewTimeField] = "04:05:06";
    }

    // A file in the volume's root with the given bits and the old stamp.
    void MakeFile(const std::string& name, std::uint32_t attributes) {
        const std::string path = *volume / name;
        WriteFile(path, "content");
        SetModificationTime(path, old);
        SetFatAttributes(path, attributes);
        made[name] = attributes;
    }

    // Every combination of the four, names with a leading dot and without.
    std::vector<std::string> MakeEveryCombination() {
        std::vector<std::string> names;
        for (const auto& [name, attributes] : EveryCombination()) {
            MakeFile(name, attributes);
            names.push_back(name);
        }
        return names;
    }

    // Remounts with options, once the image shows every file made with its bits.
    void RemountMade(const std::string& options) {
        ASSERT_EQ(volume->AttributesByMattrib(), made);
        volume->Remount(options);
    }

    // On the image, each named file holds the bits given; read once, past the kernel.
    void ExpectOnImage(const std::map<std::string, std::uint32_t>& wanted) {
        const auto image = volume->AttributesByMattrib();
        ASSERT_TRUE(image) << "mattrib cannot read the image";
        for (const auto& [name, attributes] : wanted) {
            const auto found = image->find(name);
            ASSERT_NE(found, image->end()) << name;
            EXPECT_EQ(found->second, attributes) << name;
        }
    }

    // None of the four are left, the owner may write, the stamp is the one given.
    void ExpectCleared(const std::vector<std::string>& names, time_t stamp) {
        std::map<std::string, std::uint32_t> none;
        for (const std::string& name : names) {
            none[name] = 0;
            EXPECT_NE(Mode(*volume / name) & S_IWUSR, 0u) << name;
            const timespec modified = ModificationTime(*volume / name);
            EXPECT_EQ(modified.tv_sec, stamp) << name;
            EXPECT_EQ(modified.tv_nsec, 0) << name;
        }
        ExpectOnImage(none);
    }

    void ExpectUntouched(const std::vector<std::string>& names) {
        std::map<std::string, std::uint32_t> wanted;
        for (const std::string& name : names) {
            wanted[name] = made.at(name);
            EXPECT_EQ(ModificationTime(*volume / name).tv_sec, old) << name;
        }
        ExpectOnImage(wanted);
    }

    ScopedTimeZone utc{"UTC"};
    std::optional<FatVolume> volume;
    std::map<std::string, std::uint32_t> made;
    FakeDialog dialog;
    StampEntry entry{1, 1, "", ""};
    std::string targetPath;
    const time_t old = Utc(1999, 9, 9, 9, 9, 8);
    const time_t stamped = Utc(2001, 2, 3, 4, 5, 6);
};

TEST_F(FatRestampTest, ASingleFileLosesEveryCombinationOfTheFour) {
    const std::vector<std::string> names = MakeEveryCombination();
    RemountMade("");
    for (const std::string& name : names) {
        EXPECT_EQ(RestampFile(dialog, *volume / name, entry), 1) << name;
    }
    volume->Remount("");  // the stamps too are read from the image
    ExpectCleared(names, stamped);
}

TEST_F(FatRestampTest, ADirectoryRunReachesHiddenAndSystemFilesAndClearsEveryOne) {
    const std::vector<std::string> names = MakeEveryCombination();
    RemountMade("");
    ASSERT_EQ(RestampDirectory(dialog, volume->root() + "/", entry, targetPath), 1);
    ASSERT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(dialog.boxes[0].text,
              "Total number of files re-stamped = " + std::to_string(names.size()));
    volume->Remount("");
    ExpectCleared(names, stamped);
}

// FAT keeps a stamp in two seconds: an odd second entered is the even one before it, and a kept
// time stays exactly as the volume held it.
TEST_F(FatRestampTest, TheStampIsKeptToTwoSeconds) {
    struct Case {
        const char* name;
        const char* time;  // nullptr: the time is kept
        time_t wanted;
    };
    const Case cases[] = {
        {"even", "04:05:06", Utc(2001, 2, 3, 4, 5, 6)},
        {"odd", "04:05:07", Utc(2001, 2, 3, 4, 5, 6)},
        {"last", "23:59:59", Utc(2001, 2, 3, 23, 59, 58)},
        {"kept", nullptr, Utc(2001, 2, 3, 9, 9, 8)},
    };
    for (const Case& row : cases) {
        MakeFile(row.name, kArchive);
    }
    RemountMade("");
    for (const Case& row : cases) {
        entry.newTime = row.time != nullptr ? 1 : 0;
        dialog.texts[ids::kNewTimeField] = row.time != nullptr ? row.time : "";
        EXPECT_EQ(RestampFile(dialog, *volume / row.name, entry), 1) << row.name;
    }
    volume->Remount("");
    for (const Case& row : cases) {
        ExpectCleared({row.name}, row.wanted);
    }
}

// Mounted with sys_immutable, a system file is immutable and only a privileged user may clear
// its system bit: the run as the files' owner stops there, root's run clears it.
TEST_F(FatRestampTest, TheSystemBitThatOnlyAPrivilegedUserMayClearStopsTheRunThere) {
    MakeFile("a", kArchive);
    MakeFile("b", kSystem | kArchive);
    MakeFile("c", kReadOnly | kArchive);
    RemountMade("sys_immutable,uid=65534,gid=65534");
    const std::optional<int> code = RunAsNobody([&] {
        if (RestampFile(dialog, *volume / "b", entry) != 0) {
            return 1;
        }
        return RestampDirectory(dialog, volume->root() + "/", entry, targetPath) == 0 ? 0 : 2;
    });
    ASSERT_TRUE(code) << "cannot run as nobody";
    EXPECT_EQ(*code, 0);
    ExpectCleared({"a"}, stamped);
    ExpectUntouched({"b", "c"});

    EXPECT_EQ(RestampFile(dialog, *volume / "b", entry), 1);
    volume->Remount("");
    ExpectCleared({"b"}, stamped);
}

TEST_F(FatRestampTest, AReadOnlyVolumeFailsAndStaysAsItWas) {
    MakeFile("plain", 0);
    MakeFile("marked", kReadOnly | kHidden | kArchive);
    RemountMade("ro");
    const std::string before = ImageBytes(volume->image());
    EXPECT_EQ(RestampFile(dialog, *volume / "plain", entry), 0);
    EXPECT_EQ(RestampFile(dialog, *volume / "marked", entry), 0);
    EXPECT_EQ(RestampDirectory(dialog, volume->root() + "/", entry, targetPath), 0);
    EXPECT_TRUE(ImageBytes(volume->image()) == before) << "the image changed";
    volume->Remount("");
    ExpectUntouched({"plain", "marked"});
}

}  // namespace
}  // namespace zv::test
