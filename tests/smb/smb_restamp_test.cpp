// Re-stamping on a real SMB share through the kernel's SMB 3.1.1 client, served by Samba in the
// same guest: read-only, hidden, system and archive are cleared as the client reads them back and
// as the server stores them, the stamp reaches the server, a file the user may not change ends a
// directory run there, and a file left with no bit is written as normal, since the server takes
// a word of 0 as "leave the attributes as they are".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <optional>
#include <string>
#include <vector>

#include "engine/restamp.h"
#include "resources/ids.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/smb/smb_share.h"
#include "tests/support/fake_dialog.h"

namespace zv::test {
namespace {

using namespace dos_bit;

constexpr std::uint32_t kNormal = 0x80;  // a word with no other bit

// Samba hides a name with a leading dot by itself (hide dot files): the client shows the bit on
// such a file whatever is stored, and what the server stores of it as it is set depends on the
// other bits. Cleared, it is stored as cleared.
std::uint32_t ShownByName(const std::string& name) {
    return name.starts_with('.') ? kHidden : 0;
}

// The names of the share's root in the order the client lists them.
std::vector<std::string> Listing(const std::string& directory) {
    std::vector<std::string> names;
    DIR* stream = ::opendir(directory.c_str());
    if (stream == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "lost+found") {
            names.push_back(name);
        }
    }
    ::closedir(stream);
    return names;
}

class SmbRestampTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string reason = SmbShare::Unavailable(); !reason.empty()) {
            GTEST_SKIP() << "no SMB share: " << reason;
        }
        share.emplace();
        dialog.texts[ids::kNewDateField] = "2001/02/03";
        dialog.texts[ids::kNewTimeField] = "04:05:06";
    }

    // A file made through the client with the given bits (none: normal) and the old stamp.
    void MakeFile(const std::string& name, std::uint32_t attributes) {
        const std::string path = *share / name;
        WriteFile(path, "content");
        SetModificationTime(path, old);
        SetClientAttributes(path, attributes != 0 ? attributes : kNormal);
        ASSERT_EQ(StoredAttributes(share->Served(name)).value_or(~0u) & kFour & ~ShownByName(name),
                  attributes & ~ShownByName(name))
            << name;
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

    // None of the four on either side, the stamp exactly the one given on either side.
    void ExpectCleared(const std::string& name) {
        const std::optional<std::uint32_t> stored = StoredAttributes(share->Served(name));
        ASSERT_TRUE(stored) << name;
        EXPECT_EQ(*stored & kFour, 0u) << name << std::hex << " 0x" << *stored;
        for (const bool legacy : {false, true}) {
            const std::optional<std::uint32_t> shown = ClientAttributes(*share / name, legacy);
            ASSERT_TRUE(shown) << name;
            EXPECT_EQ(*shown & kFour & ~ShownByName(name), 0u)
                << name << std::hex << " 0x" << *shown;
        }
        for (const std::string& path : {*share / name, share->Served(name)}) {
            const timespec modified = ModificationTime(path);
            EXPECT_EQ(modified.tv_sec, stamped) << path;
            EXPECT_EQ(modified.tv_nsec, 0) << path;
        }
    }

    void ExpectUntouched(const std::string& name, std::uint32_t attributes) {
        EXPECT_EQ(StoredAttributes(share->Served(name)).value_or(~0u) & kFour, attributes) << name;
        EXPECT_EQ(ModificationTime(share->Served(name)).tv_sec, old) << name;
    }

    ScopedTimeZone utc{"UTC"};
    std::optional<SmbShare> share;
    FakeDialog dialog;
    StampEntry entry{1, 1, "", ""};
    std::string targetPath;
    const time_t old = Utc(1999, 9, 9, 9, 9, 8);
    const time_t stamped = Utc(2001, 2, 3, 4, 5, 6);
};

// Read back through a fresh mount, so that the client shows what the server holds, not what it
// remembers having set.
TEST_F(SmbRestampTest, ASingleFileLosesEveryCombinationOfTheFour) {
    const std::vector<std::string> names = MakeEveryCombination();
    for (const std::string& name : names) {
        EXPECT_EQ(RestampFile(dialog, *share / name, entry), 1) << name;
    }
    share->RemountClient();
    for (const std::string& name : names) {
        ExpectCleared(name);
    }
}

TEST_F(SmbRestampTest, ADirectoryRunReachesHiddenAndSystemFilesAndClearsEveryOne) {
    const std::vector<std::string> names = MakeEveryCombination();
    ASSERT_EQ(RestampDirectory(dialog, share->root() + "/", entry, targetPath), 1);
    ASSERT_EQ(dialog.boxes.size(), 1u);
    EXPECT_EQ(dialog.boxes[0].text,
              "Total number of files re-stamped = " + std::to_string(names.size()));
    for (const std::string& name : names) {
        ExpectCleared(name);
    }
}

// The last of the four cleared leaves a word of 0, which the server would take as "no change":
// the file must end up normal, archive and read-only gone for good.
TEST_F(SmbRestampTest, ClearingTheOnlyBitOfAFileLeavesItNormal) {
    for (const std::uint32_t bit : {kReadOnly, kHidden, kSystem, kArchive}) {
        const std::string name = "only" + std::to_string(bit);
        MakeFile(name, bit);
        EXPECT_EQ(RestampFile(dialog, *share / name, entry), 1) << name;
        // Samba keeps normal as no bit at all.
        EXPECT_EQ(StoredAttributes(share->Served(name)).value_or(~0u) & ~kNormal, 0u) << name;
    }
    share->RemountClient();
    for (const std::uint32_t bit : {kReadOnly, kHidden, kSystem, kArchive}) {
        const std::string name = "only" + std::to_string(bit);
        EXPECT_EQ(ClientAttributes(*share / name), kNormal) << name;
        ExpectCleared(name);
    }
}

// The server lets its user change only what that user may write: a file root keeps on the
// server fails, alone and in a run, and the run ends there, in the order the client lists.
TEST_F(SmbRestampTest, AFileTheUserMayNotChangeStopsTheRunThere) {
    for (const char* name : {"a", "b", "c", "d"}) {
        MakeFile(name, kArchive | kReadOnly);
    }
    const std::vector<std::string> order = Listing(share->root());
    ASSERT_EQ(order.size(), 4u);
    const std::string& kept = order[2];
    ASSERT_EQ(::chown(share->Served(kept).c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(share->Served(kept).c_str(), 0644), 0);

    EXPECT_EQ(RestampFile(dialog, *share / kept, entry), 0);
    EXPECT_EQ(RestampDirectory(dialog, share->root() + "/", entry, targetPath), 0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i < 2) {
            ExpectCleared(order[i]);
        } else {
            ExpectUntouched(order[i], kArchive | kReadOnly);
        }
    }
}

}  // namespace
}  // namespace zv::test
