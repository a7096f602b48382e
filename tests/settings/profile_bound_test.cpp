// Reads are bounded: a file above the fixed size is unreadable and never rewritten, no save
// makes one, and the settings are read once per start-up.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/profile/profile.h"
#include "settings/settings.h"
#include "tests/settings/settings_rig.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// Puts profile files at, just above and far above kMaxProfileBytes and checks that an oversized
// one yields defaults, refuses writes and stays as it was. The stored value is 1, the written one
// 2 and the default 7, so a result shows which path was taken. kFile is relative, so tests using
// it set up a WorkDir before writing. The last test watches the settings file through inotify
// while the settings load.
constexpr const char kFile[] = "./TEST.INI";
constexpr const char kKey[] = "[A]\nK=1\n";

struct stat StatusOf(const char* path) {
    struct stat st {};
    EXPECT_EQ(::stat(path, &st), 0) << path;
    return st;
}

// Line breaks fill the file, the key comes last: the worst a reader of this size meets.
std::string FileOfSize(std::size_t size) {
    // The key text takes 8 bytes, so a size of 100 gives 92 line breaks and then the key. The size
    // must be at least 8, because the unsigned subtraction would wrap.
    return std::string(size - std::string(kKey).size(), '\n') + kKey;
}

void ExpectUnreadableAndKept(const char* path) {
    const struct stat before = StatusOf(path);
    EXPECT_EQ(ProfileSnapshot(path).State(), ReadResult::TooLarge);
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 7, path), 7);
    EXPECT_FALSE(WritePrivateProfileString("A", "K", "2", path));
    const struct stat after = StatusOf(path);
    // A new inode would mean that another file had been moved over this one, even if its size were
    // the same.
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
    EXPECT_EQ(after.st_size, before.st_size);
}

TEST(ProfileBound, FileOfTheLimitIsReadAndOneByteMoreIsNot) {
    WorkDir dir;
    WriteFile(kFile, FileOfSize(kMaxProfileBytes));
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 7, kFile), 1);
    // Changing 1 to 2 keeps the length, so the file stays exactly at the limit and can be read
    // again.
    ASSERT_TRUE(WritePrivateProfileString("A", "K", "2", kFile));
    EXPECT_EQ(GetPrivateProfileInt("A", "K", 7, kFile), 2);

    WriteFile(kFile, FileOfSize(kMaxProfileBytes + 1));
    ExpectUnreadableAndKept(kFile);
}

struct GrowthCase {
    const char* name;
    std::size_t sizeBefore;
    const char* value;  // replaces the value "1"
    SaveResult result;
};

class ProfileBoundGrowth : public ::testing::TestWithParam<GrowthCase> {};

// A save that would take the file above the limit would lock every later start out of it, so
// the file stays as it was and goes on being read.
TEST_P(ProfileBoundGrowth, ReplacementAboveTheLimitIsNotWritten) {
    const GrowthCase& c = GetParam();
    WorkDir dir;
    const std::string before = FileOfSize(c.sizeBefore);
    WriteFile(kFile, before);
    const struct stat status = StatusOf(kFile);

    ProfileBatch batch(kFile);
    batch.Write("A", "K", c.value);
    EXPECT_EQ(batch.Commit(), c.result);

    if (c.result == SaveResult::Saved) {
        EXPECT_EQ(StatusOf(kFile).st_size, static_cast<off_t>(kMaxProfileBytes));
        EXPECT_EQ(GetPrivateProfileString("A", "K", "", 255, kFile), c.value);
    } else {
        EXPECT_EQ(StatusOf(kFile).st_ino, status.st_ino) << "replaced";
        EXPECT_TRUE(ReadFile(kFile) == before) << "changed";
        EXPECT_EQ(ProfileSnapshot(kFile).State(), ReadResult::Ok);
    }
    EXPECT_EQ(CountEntries(dir.path()), 1) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileBoundGrowth,
    ::testing::Values(GrowthCase{"GrowsToTheLimit", kMaxProfileBytes - 1, "22", SaveResult::Saved},
                      GrowthCase{"GrowsOneByteOver", kMaxProfileBytes, "22", SaveResult::TooLarge},
                      GrowthCase{"JustUnderGrowsFarOver", kMaxProfileBytes - 11,
                                 "12345678901234567890", SaveResult::TooLarge}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ProfileBound, SparseFileIsRefusedUnread) {
    WorkDir dir;
    WriteFile(kFile, kKey);
    // Grows the file to 1 GiB without writing data. The key stands at the very start, so a reader
    // that merely stopped at the limit would return 1 and not the default 7.
    ASSERT_EQ(::truncate(kFile, off_t{1} << 30), 0);
    ExpectUnreadableAndKept(kFile);
}

// A pseudo-file claims no size and never ends where a settings file would.
TEST(ProfileBound, LinkToAProcFileIsCutOff) {
    WorkDir dir;
    fs::create_symlink("/proc/self/pagemap", "TEST.INI");
    EXPECT_EQ(ProfileSnapshot(kFile).State(), ReadResult::TooLarge);
    EXPECT_EQ(GetPrivateProfileString("A", "K", "d", 255, kFile), "d");
    EXPECT_FALSE(WritePrivateProfileString("A", "K", "2", kFile));
    // A write that replaced the path with a regular file would destroy the link.
    EXPECT_TRUE(fs::is_symlink("TEST.INI"));
}

TEST(ProfileBound, SettingsAboveTheLimitAreDefaultsAndNotSaved) {
    SettingsRig rig;
    // TOP=1 comes first and the text is 14 bytes over the limit, so a top of 0 shows that the
    // readable beginning is not used either.
    const std::string text = "[Flags]\nTOP=1\n" + std::string(kMaxProfileBytes, ';');
    WriteFile(kIni, text);
    LoadSettings(rig.app, rig.dialog);
    EXPECT_EQ(rig.app.options.top, 0);
    SaveSettings(rig.app, rig.dialog);
    EXPECT_EQ(ReadFile(kIni), text);
}

// An Exit that would add its keys to a file just under the limit keeps the file as it was, so
// the next start still reads it.
TEST(ProfileBound, SaveThatWouldPassTheLimitKeepsTheFileReadable) {
    SettingsRig rig;
    const std::string head = "[Flags]\nTOP=1\n";
    const std::string text = head + std::string(kMaxProfileBytes - 11 - head.size(), ';') + "\n";
    WriteFile(kIni, text);
    LoadSettings(rig.app, rig.dialog);
    ASSERT_EQ(rig.app.options.top, 1);
    rig.app.options.stampSave = 1;
    SaveSettings(rig.app, rig.dialog);
    EXPECT_TRUE(ReadFile(kIni) == text) << "changed";

    rig.app.options.top = 0;
    LoadSettings(rig.app, rig.dialog);
    EXPECT_EQ(rig.app.options.top, 1);
}

// How often the file is opened, as the kernel reports it.
class OpenCounter {
  public:
    // fd_ is declared before watch_ and so is initialised first, which the watch needs.
    // Nonblocking mode lets the read in Take end once the queue is empty.
    explicit OpenCounter(const char* path)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch_(::inotify_add_watch(fd_, path, IN_OPEN)) {}
    ~OpenCounter() { ::close(fd_); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    bool Watching() const { return watch_ >= 0; }
    int Take() const {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                // Events vary in length: each is a fixed header followed by len bytes of name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

  private:
    int fd_;
    int watch_;
};

TEST(ProfileBound, StartUpReadsTheFileOnceForAllItsKeys) {
    SettingsRig rig;
    WriteFile(kIni, "[Flags]\nLASTFILESAVE=1\nSTAMPSAVE=1\nWINPSAVE=1\n");
    // Made after WriteFile, because a watch needs an existing file and the test's own write must
    // stay out of it.
    const OpenCounter opens(kIni);
    ASSERT_TRUE(opens.Watching());
    ASSERT_EQ(GetPrivateProfileInt("Flags", "TOP", 0, kSettingsFile), 0);
    const int perRead = opens.Take();
    ASSERT_GE(perRead, 1);

    LoadSettings(rig.app, rig.dialog);

    EXPECT_EQ(opens.Take(), perRead);
    EXPECT_EQ(rig.app.options.stampSave, 1);
}

}  // namespace
}  // namespace zv::test
