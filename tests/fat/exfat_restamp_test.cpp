// Re-stamping on a real exFAT volume through the kernel's exfat driver, read back from the
// volume's own directory entries: what the driver lets the program clear of the four attributes
// and what it cannot, read-only as the owner's write bit, the stamp in 10 ms with its UTC offset,
// a read-only mount, and a directory run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/restamp.h"
#include "resources/ids.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/fat/exfat_volume.h"
#include "tests/support/fake_dialog.h"

namespace zv::test {
namespace {

using namespace dos_bit;

bool SameInstant(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

class ExFatRestampTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string reason = ExFatVolume::Unavailable(); !reason.empty()) {
            GTEST_SKIP() << "no exFAT volume: " << reason;
        }
        volume.emplace();
        dialog.texts[ids::kNewDateField] = "2001/02/03";
        dialog.texts[ids::kNewTimeField] = "04:05:06";
    }

    // Files in the volume's root with the old stamp, their entries then given the attributes in
    // the image, as another system leaves them: the driver has no call to set them.
    void MakeFiles(const std::map<std::string, std::uint32_t>& files) {
        for (const auto& [name, attributes] : files) {
            WriteFile(*volume / name, "content");
            SetModificationTime(*volume / name, old);
        }
        std::map<std::string, ExFatEntry> entries = volume->Entries();
        std::map<std::string, ExFatEntry> changed;
        for (const auto& [name, attributes] : files) {
            changed[name] = entries.at(name);
            changed[name].attributes = static_cast<std::uint16_t>(attributes);
        }
        volume->WriteEntries(changed);
        made = volume->Entries();
        calls = OffersAttributeCalls(*volume / files.begin()->first);
    }

    // What the volume says of the files after a run that gave count for each (1 stamped, 0
    // failed), read from the image after a remount. Where the driver offers the attribute calls
    // the four are cleared; where it does not, hidden, system and archive stay as they were,
    // and a read-only file fails and is left as it was, since the write bit the driver would
    // take never reaches its entry. No file is reported stamped with read-only still set.
    void ExpectOnVolume(const std::map<std::string, int>& codes) {
        volume->Remount("");
        const std::map<std::string, ExFatEntry> entries = volume->Entries();
        for (const auto& [name, code] : codes) {
            const ExFatEntry& before = made.at(name);
            const ExFatEntry& after = entries.at(name);
            const bool readOnly = (before.attributes & kReadOnly) != 0;
            if (!calls && readOnly) {
                EXPECT_EQ(code, 0) << name;
                EXPECT_EQ(after, before) << name;
                EXPECT_EQ(Mode(*volume / name) & 0222, 0u) << name;
                continue;
            }
            EXPECT_EQ(code, 1) << name;
            const std::uint16_t left = calls ? before.attributes & ~kFour : before.attributes;
            EXPECT_EQ(after.attributes, left) << name;
            EXPECT_TRUE(SameInstant(EntryInstant(after), {stamped, 0})) << name;
            EXPECT_EQ(after.modifiedOffset, kUtcOffset) << name;
            EXPECT_NE(Mode(*volume / name) & S_IWUSR, 0u) << name;
        }
    }

    ScopedTimeZone utc{"UTC"};
    std::optional<ExFatVolume> volume;
    std::map<std::string, ExFatEntry> made;
    bool calls = false;  // the driver offers the FAT attribute calls
    FakeDialog dialog;
    StampEntry entry{1, 1, "", ""};
    std::string targetPath;
    const time_t old = Utc(1999, 9, 9, 9, 9, 8);
    const time_t stamped = Utc(2001, 2, 3, 4, 5, 6);
};

TEST_F(ExFatRestampTest, EachOfTheFourAsTheDriverLetsTheProgramClearIt) {
    std::map<std::string, std::uint32_t> files;
    for (const auto& [name, attributes] : EveryCombination()) {
        files[name] = attributes;
    }
    MakeFiles(files);
    std::cout << "the driver " << (calls ? "offers" : "offers no") << " FAT attribute calls\n";
    std::map<std::string, int> codes;
    for (const auto& [name, attributes] : files) {
        codes[name] = RestampFile(dialog, *volume / name, entry);
    }
    ExpectOnVolume(codes);
}

// The driver shows the entry's read-only bit as a mode without write bits, and a chmod that
// takes them away sets it. Without the attribute calls, a chmod that adds the owner's write bit
// is taken and shown, but the entry keeps read-only: the volume mounted again has it back.
TEST_F(ExFatRestampTest, ReadOnlyIsTheOwnersWriteBit) {
    MakeFiles({{"marked", kReadOnly | kArchive}, {"plain", kArchive}, {"made", kArchive}});
    EXPECT_EQ(Mode(*volume / "marked") & 0222, 0u);
    EXPECT_NE(Mode(*volume / "plain") & S_IWUSR, 0u);

    ASSERT_EQ(::chmod((*volume / "made").c_str(), Mode(*volume / "made") & ~0222), 0);
    EXPECT_EQ(volume->Entries().at("made").attributes, kReadOnly | kArchive);

    ASSERT_EQ(::chmod((*volume / "marked").c_str(), Mode(*volume / "marked") | S_IWUSR), 0);
    EXPECT_NE(Mode(*volume / "marked") & S_IWUSR, 0u);
    volume->Remount("");
    if (!calls) {
        EXPECT_EQ(volume->Entries().at("marked").attributes, kReadOnly | kArchive);
        EXPECT_EQ(Mode(*volume / "marked") & 0222, 0u);
    }
}

// exFAT keeps a stamp in 10 ms with the offset of its zone from UTC; the driver writes UTC and
// says so. A time entered goes in two seconds, as the program's stamp words hold it; a time kept
// keeps its 10 ms, the odd second among them; a stamp another system wrote in its local time
// with its offset is read as the instant it names; a time entered in a zone east of UTC is
// written as that instant.
TEST_F(ExFatRestampTest, TheStampIsKeptIn10msWithItsUtcOffset) {
    struct Case {
        const char* name;
        const char* zone;
        const char* time;  // nullptr: the time is kept
        std::optional<ExFatEntry> preset;
        long presetNanoseconds;  // of the old stamp set through the driver, when none is preset
        timespec wanted;
    };
    const Case cases[] = {
        {"even", "UTC", "04:05:06", {}, 0, {Utc(2001, 2, 3, 4, 5, 6), 0}},
        {"odd", "UTC", "04:05:07", {}, 0, {Utc(2001, 2, 3, 4, 5, 6), 0}},
        {"kept", "UTC", nullptr, {}, 123456789, {Utc(2001, 2, 3, 9, 9, 8), 120000000}},
        {"keptOdd", "UTC", nullptr, {}, 0, {Utc(2001, 2, 3, 9, 9, 9), 570000000}},
        {"camera",
         "UTC",
         nullptr,
         StampFields(2000, 1, 1, 10, 9, 8, 50, 0x84),  // +01:00
         0,
         {Utc(2001, 2, 3, 9, 9, 8), 500000000}},
        {"east", "Asia/Kathmandu", "04:05:06", {}, 0, {Utc(2001, 2, 2, 22, 20, 6), 0}},
    };
    std::map<std::string, std::uint32_t> files;
    for (const Case& row : cases) {
        files[row.name] = kArchive;
    }
    MakeFiles(files);
    SetModificationTime(*volume / "kept", old, 123456789);
    SetModificationTime(*volume / "keptOdd", old + 1, 570000000);
    std::map<std::string, ExFatEntry> presets;
    for (const Case& row : cases) {
        if (row.preset) {
            presets[row.name] = *row.preset;
            presets[row.name].attributes = kArchive;
        }
    }
    volume->WriteEntries(presets);
    for (const Case& row : cases) {
        if (!ScopedTimeZone::Available(row.zone)) {
            ADD_FAILURE() << "no zone data for " << row.zone << " (make deps installs tzdata)";
            continue;
        }
        const ScopedTimeZone zone(row.zone);
        entry.newTime = row.time != nullptr ? 1 : 0;
        dialog.texts[ids::kNewTimeField] = row.time != nullptr ? row.time : "";
        EXPECT_EQ(RestampFile(dialog, *volume / row.name, entry), 1) << row.name;
    }
    volume->Remount("");
    const std::map<std::string, ExFatEntry> entries = volume->Entries();
    for (const Case& row : cases) {
        const ExFatEntry& written = entries.at(row.name);
        const timespec instant = EntryInstant(written);
        EXPECT_TRUE(SameInstant(instant, row.wanted))
            << row.name << ": " << instant.tv_sec << "." << instant.tv_nsec;
        EXPECT_EQ(written.modifiedOffset, kUtcOffset) << row.name;
        EXPECT_TRUE(SameInstant(ModificationTime(*volume / row.name), row.wanted)) << row.name;
    }
}

TEST_F(ExFatRestampTest, AReadOnlyMountFailsAndLeavesTheVolumeByteForByte) {
    MakeFiles({{"plain", 0}, {"archived", kArchive}, {"marked", kReadOnly | kHidden | kArchive}});
    volume->Remount("ro");
    const std::string before = ImageBytes(volume->image());
    for (const char* name : {"plain", "archived", "marked"}) {
        EXPECT_EQ(RestampFile(dialog, *volume / name, entry), 0) << name;
    }
    EXPECT_EQ(RestampDirectory(dialog, volume->root() + "/", entry, targetPath), 0);
    EXPECT_TRUE(dialog.boxes.empty());
    EXPECT_TRUE(ImageBytes(volume->image()) == before) << "the image changed";
    volume->Remount("");
    EXPECT_EQ(volume->Entries(), made);
}

// A run over files the driver lets the program stamp gives the count of them all; a read-only
// file it cannot clear stops the run there, without the count, and is left as it was.
TEST_F(ExFatRestampTest, ADirectoryRunGivesItsCount) {
    std::map<std::string, std::uint32_t> files;
    for (const auto& [name, attributes] : EveryCombination()) {
        if ((attributes & kReadOnly) == 0) {
            files[name] = attributes;
        }
    }
    MakeFiles(files);
    ASSERT_EQ(RestampDirectory(dialog, volume->root() + "/", entry, targetPath), 1);
    ASSERT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(dialog.boxes[0].text,
              "Total number of files re-stamped = " + std::to_string(files.size()));
    std::map<std::string, int> codes;
    for (const auto& [name, attributes] : files) {
        codes[name] = 1;
    }
    ExpectOnVolume(codes);

    WriteFile(*volume / "zlast", "content");
    SetModificationTime(*volume / "zlast", old);
    std::map<std::string, ExFatEntry> entries = volume->Entries();
    entries.at("zlast").attributes = kReadOnly | kArchive;
    volume->WriteEntries({{"zlast", entries.at("zlast")}});
    made = volume->Entries();
    const int code = RestampDirectory(dialog, volume->root() + "/", entry, targetPath);
    EXPECT_EQ(dialog.boxes.size(), calls ? 2u : 1u);
    ExpectOnVolume({{"zlast", code}});
}

}  // namespace
}  // namespace zv::test
