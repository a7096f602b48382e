// The prefetched listing: listing order, the open handles, where it stops, and its descriptors.
#include "platform/dosfs/prefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/dosfs/fs_test_support.h"

namespace zv::test {
namespace {

using dosfs::DirectoryFind;
using dosfs::FsError;
using dosfs::FsStatus;
using dosfs::PrefetchingFind;

constexpr unsigned kMask = dosfs::attr::kReadOnly | dosfs::attr::kHidden | dosfs::attr::kSystem;

// A real listing that can fail where a test wants it to, and watches the descriptors open while
// the prefetch thread lists.
class ScriptedListing final : public dosfs::Listing {
  public:
    explicit ScriptedListing(DirectoryFind& find) : find_(find) {}

    std::optional<std::size_t> failAt;     // this match fails to be listed
    std::optional<std::size_t> missingAt;  // this match names a file that is not there
    std::size_t listed = 1;                // matches reached so far
    int mostDescriptors = 0;

    FsStatus Next() override {
        mostDescriptors = std::max(mostDescriptors, OpenDescriptorCount());
        if (failAt == listed) {
            return dosfs::Fail(FsError::IoError, EIO);
        }
        ++listed;
        return find_.Next();
    }
    const std::string& Name() const override {
        return missingAt == listed - 1 ? missing_ : find_.Name();
    }
    int DirectoryFd() const override { return find_.DirectoryFd(); }
    dosfs::FileSystem fileSystem() const override { return find_.fileSystem(); }

  private:
    DirectoryFind& find_;
    std::string missing_ = "not-there";
};

class PrefetchingFindTest : public ::testing::Test {
  protected:
    // count files, each with its own modification time, and their names in listing order.
    void MakeFiles(int count) {
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%04d", i);
            WriteFile(dir / name);
            SetModificationTime(dir / name, Utc(2000, 1, 1) + i * 60L);
        }
        DirectoryFind plain;
        for (FsStatus status = plain.First(dir / "*.*", kMask); status.ok();
             status = plain.Next()) {
            order.push_back(plain.Name());
        }
        ASSERT_EQ(order.size(), static_cast<std::size_t>(count));
    }
    // Starts a listing of the files; the test then prefetches it.
    void StartListing() {
        ASSERT_TRUE(find.First(dir / "*.*", kMask).ok());
        listing.emplace(find);
    }
    // The files' names, each checked to come with an open handle on that very file, up to the
    // first status that is not success.
    std::vector<std::string> Drain(PrefetchingFind& found, FsStatus& end) {
        std::vector<std::string> names;
        while ((end = found.Next()).ok() && found.File().ok()) {
            names.push_back(found.Name());
            const auto stamp = dosfs::PackLocalTime(ModificationTime(dir / found.Name()));
            EXPECT_EQ(found.File().value.GetStamp().value, stamp) << found.Name();
        }
        return names;
    }
    std::vector<std::string> Listed(std::size_t count) const {
        return {order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count)};
    }

    ScopedTimeZone utc{"UTC"};
    TempDir dir;
    std::vector<std::string> order;
    DirectoryFind find;
    std::optional<ScriptedListing> listing;
    const int baseDescriptors = OpenDescriptorCount();
};

TEST_F(PrefetchingFindTest, GivesEveryMatchInListingOrderWithinItsDepth) {
    MakeFiles(300);
    for (const std::size_t depth : {1u, 7u, 128u}) {
        SCOPED_TRACE(depth);
        StartListing();
        const int listingDescriptors = OpenDescriptorCount();
        {
            PrefetchingFind found(*listing, depth);
            FsStatus end;
            EXPECT_EQ(Drain(found, end), order);
            EXPECT_EQ(end.error, FsError::NoMoreFiles);
            EXPECT_EQ(found.Next().error, FsError::NoMoreFiles);  // and stays at the end
        }
        EXPECT_LE(listing->mostDescriptors, listingDescriptors + static_cast<int>(depth));
        EXPECT_EQ(OpenDescriptorCount(), baseDescriptors);  // the ended listing closed too
    }
}

TEST_F(PrefetchingFindTest, AListingErrorEndsItAfterTheFilesBefore) {
    MakeFiles(200);
    StartListing();
    listing->failAt = 120;
    {
        PrefetchingFind found(*listing, 16);
        FsStatus end;
        EXPECT_EQ(Drain(found, end), Listed(120));
        EXPECT_EQ(end, dosfs::Fail(FsError::IoError, EIO));
        EXPECT_EQ(found.Next(), end);
    }
    EXPECT_EQ(OpenDescriptorCount(), baseDescriptors + 1);  // the listing's
}

TEST_F(PrefetchingFindTest, StopsAtAFileThatFailsToOpen) {
    MakeFiles(200);
    StartListing();
    listing->missingAt = 50;
    {
        PrefetchingFind found(*listing, 16);
        FsStatus end;
        EXPECT_EQ(Drain(found, end), Listed(50));
        ASSERT_TRUE(end.ok());
        EXPECT_EQ(found.Name(), "not-there");
        EXPECT_EQ(found.File().status.error, FsError::NotFound);
        EXPECT_EQ(found.Next().error, FsError::NotFound);
        EXPECT_EQ(listing->listed, 51u);  // nothing after it was listed or opened
    }
    EXPECT_EQ(OpenDescriptorCount(), baseDescriptors + 1);
}

TEST_F(PrefetchingFindTest, AReaderThatStopsEarlyLeavesNoDescriptorOpen) {
    MakeFiles(400);
    StartListing();
    {
        PrefetchingFind found(*listing);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(found.Next().ok());
        }
    }
    EXPECT_EQ(OpenDescriptorCount(), baseDescriptors + 1);
}

}  // namespace
}  // namespace zv::test
