// Telling the file systems apart, clearing the four DOS bits on each through the seam, and the
// read-back of a stamp as each file system keeps it.
#include "platform/dosfs/dos_attributes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs/file_handle.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/dosfs/scripted_kernel.h"

namespace zv::test {
namespace {

using dosfs::DosBits;
using dosfs::FileHandle;
using dosfs::FsError;
using dosfs::FsKind;
using dosfs::XattrWord;
using zv::test::PrintTo;  // NOLINT(misc-unused-using-decls): gtest finds it by ADL

// Runs the attribute and stamp code against a ScriptedKernel, which supplies the file system type,
// the attribute words and the errors, while the files are real ones in temporary directories.
// Table-driven suites cover telling the kind, clearing the bits, failures and reading a stamp
// back; two further tests go through FileHandle and SetNormalAttributes. The kernel is scripted
// before the call, and what it recorded afterwards shows which writes or questions the call made.
constexpr const char* kNtfsWord = dosfs::kNtfsAttributeName;
constexpr const char* kSmbWord = dosfs::kSmbAttributeName;
constexpr const char* kCifsWord = dosfs::kCifsAttributeName;

// Shifts the highest byte to the front whatever the machine's own order: 0x2a27 becomes 00 00 2a
// 27. The NTFS rows use this layout.
XattrWord BigEndian(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
            static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
}

// Copies the word's bytes as they lie in memory, so a little-endian machine turns 0x27 into 27 00
// 00 00. The SMB and CIFS rows use this layout.
XattrWord MachineOrder(std::uint32_t word) {
    XattrWord bytes{};
    std::memcpy(bytes.data(), &word, sizeof word);
    return bytes;
}

// An open descriptor for calls the scripted kernel answers itself.
class OpenFile {
  public:
    OpenFile() {
        WriteFile(dir_ / "file", "content");
        fd_ = ::open((dir_ / "file").c_str(), O_RDONLY | O_CLOEXEC);
    }
    // The body runs before the members are destroyed, so the descriptor is closed before dir_
    // goes.
    ~OpenFile() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }
    std::string path() const { return dir_ / "file"; }

  private:
    TempDir dir_;
    int fd_ = -1;
};

struct KindRow {
    std::string name;
    long type;
    // Names that get an entry in the kernel's words, with a zero word each; the rows differ in
    // which names are present, not in content.
    std::vector<const char*> answered;
    FsKind expected;
};

class FsKindTest : public ::testing::TestWithParam<KindRow> {};

TEST_P(FsKindTest, IsToldByTypeAndByWhatTheFileSystemAnswers) {
    const KindRow& row = GetParam();
    ScriptedKernel kernel;
    kernel.type = row.type;
    for (const char* name : row.answered) {
        kernel.words[name] = {};
    }
    const OpenFile file;
    EXPECT_EQ(dosfs::FsKindOf(file.fd(), kernel), row.expected);
}

// The type alone does not settle the kind: kNtfs3 is Ntfs with its word and Plain without it, and
// kFuse needs the NTFS word as well. On ext4 the words count for nothing, and where both SMB words
// answer, the result is Smb rather than SmbLegacy.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FsKindTest,
    ::testing::Values(KindRow{"ext4", kExt4, {kNtfsWord, kSmbWord}, FsKind::Plain},
                      KindRow{"vfat", kVfat, {}, FsKind::Fat},
                      KindRow{"exfat", kExfat, {}, FsKind::ExFat},
                      KindRow{"ntfs3", kNtfs3, {kNtfsWord}, FsKind::Ntfs},
                      KindRow{"ntfsWithoutWord", kNtfs3, {}, FsKind::Plain},
                      KindRow{"fuseNtfs", kFuse, {kNtfsWord}, FsKind::Ntfs},
                      KindRow{"fuseOther", kFuse, {kSmbWord}, FsKind::Plain},
                      KindRow{"smb3", kSmb2, {kSmbWord, kCifsWord}, FsKind::Smb},
                      KindRow{"cifsOnly", kCifs, {kCifsWord}, FsKind::SmbLegacy},
                      KindRow{"smbWithoutWord", kCifs, {}, FsKind::Plain}),
    RowName{});

// One starting state and the single write expected from it. The attribute word kinds start from
// before and the ioctl kinds from fatBefore; with both written and fatWritten empty, the clear
// must write nothing.
struct ClearRow {
    std::string name;
    FsKind kind;
    const char* wordName;  // null: the FAT ioctls
    XattrWord before;
    std::uint32_t fatBefore;
    std::optional<XattrWord> written;  // empty: nothing written
    std::optional<std::uint32_t> fatWritten;
};

class ClearTest : public ::testing::TestWithParam<ClearRow> {};

// The other bits kept: 0x200 sparse, 0x800 compressed, 0x2000 not content indexed, 0x08 a FAT
// volume label bit, 0x10 directory.
TEST_P(ClearTest, OnlyTheFourBitsAreClearedAndOnlyWhenOneIsSet) {
    const ClearRow& row = GetParam();
    ScriptedKernel kernel;
    kernel.getError = 0;
    kernel.attributes = row.fatBefore;
    if (row.wordName != nullptr) {
        kernel.words[row.wordName] = row.before;
    }
    const OpenFile file;
    const auto cleared = dosfs::ClearDosAttributes(file.fd(), row.kind, kernel);
    ASSERT_TRUE(cleared.ok());
    const DosBits expected = row.kind == FsKind::Plain       ? DosBits::NotOffered
                             : row.written || row.fatWritten ? DosBits::Cleared
                                                             : DosBits::Unchanged;
    EXPECT_EQ(cleared.value.outcome, expected);
    EXPECT_EQ(cleared.value.bits != 0, row.written.has_value() || row.fatWritten.has_value());
    if (row.written) {
        ASSERT_EQ(kernel.wordsSet.size(), 1u);
        EXPECT_EQ(kernel.wordsSet[0].first, row.wordName);
        EXPECT_EQ(kernel.wordsSet[0].second, *row.written);
    } else {
        EXPECT_TRUE(kernel.wordsSet.empty());
    }
    EXPECT_EQ(kernel.sets, row.fatWritten ? 1 : 0);
    if (row.fatWritten) {
        EXPECT_EQ(kernel.attributesSet, *row.fatWritten);
    }
}

// The four bits are read-only 0x01, hidden 0x02, system 0x04 and archive 0x20, together 0x27. So
// 0x2a27 leaves 0x2a00, and 0x2f on FAT leaves 0x08. The plain row offers set bits through both
// the word and the ioctls, and neither may be written.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClearTest,
    ::testing::Values(
        ClearRow{"ntfsAllFourAndOthers",
                 FsKind::Ntfs,
                 kNtfsWord,
                 BigEndian(0x2a27),
                 0,
                 BigEndian(0x2a00),
                 {}},
        ClearRow{
            "ntfsNoneLeftIsZero", FsKind::Ntfs, kNtfsWord, BigEndian(0x21), 0, BigEndian(0), {}},
        ClearRow{"ntfsNormal", FsKind::Ntfs, kNtfsWord, BigEndian(0x80), 0, {}, {}},
        ClearRow{"ntfsOthersOnly", FsKind::Ntfs, kNtfsWord, BigEndian(0x2200), 0, {}, {}},
        // An SMB server leaves attributes as they are when given 0: none left is normal.
        ClearRow{"smbNoneLeftIsNormal",
                 FsKind::Smb,
                 kSmbWord,
                 MachineOrder(0x27),
                 0,
                 MachineOrder(0x80),
                 {}},
        ClearRow{"smbOthersStay",
                 FsKind::Smb,
                 kSmbWord,
                 MachineOrder(0x2021),
                 0,
                 MachineOrder(0x2000),
                 {}},
        ClearRow{"smbNormal", FsKind::Smb, kSmbWord, MachineOrder(0x80), 0, {}, {}},
        ClearRow{"cifsName",
                 FsKind::SmbLegacy,
                 kCifsWord,
                 MachineOrder(0x01),
                 0,
                 MachineOrder(0x80),
                 {}},
        ClearRow{"fat", FsKind::Fat, nullptr, {}, 0x2f, {}, 0x08},
        ClearRow{"exfat", FsKind::ExFat, nullptr, {}, 0x27, {}, 0x00},
        ClearRow{"exfatNothingSet", FsKind::ExFat, nullptr, {}, 0x10, {}, {}},
        ClearRow{"plainAsksNothing", FsKind::Plain, kNtfsWord, BigEndian(0x27), 0x27, {}, {}}),
    RowName{});

// Both errors are given to the ioctls and to the attribute words, so one row type serves either
// route; 0 lets that step succeed.
struct FailureRow {
    std::string name;
    FsKind kind;
    int getError;
    int setError;
    FsError expected;
};

class ClearFailureTest : public ::testing::TestWithParam<FailureRow> {};

TEST_P(ClearFailureTest, FailuresToReadOrClearAreReported) {
    const FailureRow& row = GetParam();
    ScriptedKernel kernel;
    kernel.getError = row.getError;
    kernel.setError = row.setError;
    kernel.attributes = dosfs::dos::kSystem;
    kernel.wordGetError = row.getError;
    kernel.wordSetError = row.setError;
    kernel.words[kNtfsWord] = BigEndian(dosfs::dos::kSystem);
    kernel.words[kSmbWord] = MachineOrder(dosfs::dos::kSystem);
    const OpenFile file;
    const auto cleared = dosfs::ClearDosAttributes(file.fd(), row.kind, kernel);
    EXPECT_EQ(cleared.status.error, row.expected);
    // A call that is not there is no failure: the bits are not offered.
    if (row.expected == FsError::None) {
        EXPECT_EQ(cleared.value.outcome, DosBits::NotOffered);
    } else {
        EXPECT_NE(cleared.value.outcome, DosBits::Cleared);
    }
    EXPECT_EQ(cleared.value.bits, 0u);
}

// The rows separate what is not offered from what fails. ENOTSUP, EOPNOTSUPP and ENOTTY give None,
// EIO and EHOSTDOWN give IoError, and a refused write gives AccessDenied or ReadOnlyFileSystem.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClearFailureTest,
    ::testing::Values(
        FailureRow{"ntfsNotOwner", FsKind::Ntfs, 0, EPERM, FsError::AccessDenied},
        FailureRow{"ntfsReadOnlyMount", FsKind::Ntfs, 0, EROFS, FsError::ReadOnlyFileSystem},
        FailureRow{"ntfsUnreadable", FsKind::Ntfs, EIO, 0, FsError::IoError},
        FailureRow{"ntfsNoWordForTheFile", FsKind::Ntfs, ENOTSUP, 0, FsError::None},
        FailureRow{"smbServerRefuses", FsKind::Smb, 0, EACCES, FsError::AccessDenied},
        FailureRow{"smbServerGone", FsKind::Smb, EHOSTDOWN, 0, FsError::IoError},
        // An older client reads the word but sets none: read-only is left to the mode.
        FailureRow{"smbSettingNotOffered", FsKind::Smb, 0, EOPNOTSUPP, FsError::None},
        // Clearing the system bit takes CAP_LINUX_IMMUTABLE on exFAT and vfat.
        FailureRow{"exfatSystemBit", FsKind::ExFat, 0, EPERM, FsError::AccessDenied},
        FailureRow{"exfatWithoutIoctls", FsKind::ExFat, ENOTTY, 0, FsError::None},
        FailureRow{"exfatUnreadable", FsKind::ExFat, EIO, 0, FsError::IoError}),
    RowName{});

// Counts typeQueries to show when the type is asked for. The kind handed to OpenAt holds only for
// files on the device handed in with it.
TEST(FileHandleFileSystem, TheDirectorysAnswerSparesEachFileTheQuestion) {
    const TempDir dir;
    WriteFile(dir / "file", "content");
    struct stat status {};
    ASSERT_EQ(::stat(dir.path().c_str(), &status), 0);
    const int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);

    // The scripted type is vfat while the directory's kind is given as Plain, so the kind found
    // afterwards shows which of the two was used.
    ScriptedKernel kernel;
    kernel.type = kVfat;
    auto sameDevice = FileHandle::OpenAt(dirFd, "file", {status.st_dev, FsKind::Plain}, kernel);
    ASSERT_TRUE(sameDevice.ok());
    EXPECT_EQ(sameDevice.value.fsKind(), FsKind::Plain);
    EXPECT_EQ(kernel.typeQueries, 0);

    // A file on another device than its directory (a mount over it) is asked for its own.
    auto otherDevice =
        FileHandle::OpenAt(dirFd, "file", {status.st_dev + 1, FsKind::Plain}, kernel);
    ASSERT_TRUE(otherDevice.ok());
    EXPECT_EQ(otherDevice.value.fsKind(), FsKind::Fat);
    EXPECT_EQ(kernel.typeQueries, 1);
    ::close(dirFd);

    // A single file is asked once, and only when its kind is needed.
    auto single = FileHandle::Open(dir / "file", kernel);
    ASSERT_TRUE(single.ok());
    EXPECT_EQ(kernel.typeQueries, 1);
    EXPECT_EQ(single.value.fsKind(), FsKind::Fat);
    EXPECT_TRUE(single.value.ClearAttributes().ok());
    // One query served both fsKind and ClearAttributes, so the handle keeps its kind once it is
    // known.
    EXPECT_EQ(kernel.typeQueries, 2);
}

// The file has two things to undo. Its word 0x23 holds read-only, hidden and archive, and with
// none left becomes 0x80, and its mode 0444 lacks the owner's write bit.
TEST(FileHandleFileSystem, TheWordsOfAnSmbShareAreClearedOnTheWayToTheStamp) {
    const TempDir dir;
    WriteFile(dir / "file", "content");
    ::chmod((dir / "file").c_str(), 0444);
    ScriptedKernel kernel;
    kernel.type = kSmb2;
    kernel.words[kSmbWord] = MachineOrder(0x23);
    EXPECT_TRUE(dosfs::SetNormalAttributes(dir / "file", kernel).ok());
    ASSERT_EQ(kernel.wordsSet.size(), 1u);
    EXPECT_EQ(kernel.wordsSet[0].second, MachineOrder(0x80));
    EXPECT_EQ(Mode(dir / "file"), 0644u);  // the owner's write bit as well

    // The mode is already 0644 by now, so this refusal comes from setting the word.
    kernel.wordSetError = EACCES;
    EXPECT_EQ(dosfs::SetNormalAttributes(dir / "file", kernel).error, FsError::AccessDenied);
}

struct ReadBackRow {
    std::string name;
    long type;
    long keptSeconds;  // after the written instant's seconds
    // The kept fraction itself, not an offset from the written 123456789.
    long keptNanoseconds;
    FsError expected;
};

class ReadBackTest : public ::testing::TestWithParam<ReadBackRow> {};

// Only the date changes, so the write keeps the file's 04:05:07.123456789, which each file
// system then cuts to what it can hold.
TEST_P(ReadBackTest, AStampReadsBackAsItsFileSystemKeepsIt) {
    const ReadBackRow& row = GetParam();
    const ScopedTimeZone utc("UTC");
    const TempDir dir;
    WriteFile(dir / "file", "content");
    // The odd second and the full fraction give each coarser unit something to cut: 7 becomes 6 in
    // steps of two seconds, and .123456789 becomes .12 in steps of 10 ms.
    SetModificationTime(dir / "file", Utc(2001, 2, 3, 4, 5, 7), 123456789);
    ScriptedKernel kernel;
    kernel.type = row.type;
    // With this word present the kFuse rows count as NTFS; without it they would be Plain and be
    // judged by the stamp words.
    kernel.words[kNtfsWord] = {};
    kernel.words[kSmbWord] = {};
    // The instant the stamp below asks for: one day later, at the same time of day.
    const time_t written = Utc(2001, 2, 4, 4, 5, 7);
    kernel.keepTime = timespec{written + row.keptSeconds, row.keptNanoseconds};

    auto file = FileHandle::Open(dir / "file", kernel);
    ASSERT_TRUE(file.ok());
    const dosfs::DosStamp read = file.value.GetStamp().value;
    // A DOS date has the years since 1980 from bit 9, the month from bit 5 and the day below: 21,
    // 2 and 4 give 0x2a44.
    constexpr std::uint16_t kNextDay = ((2001 - 1980) << 9) | (2 << 5) | 4;
    EXPECT_EQ(file.value.SetStamp({read.time, kNextDay}).error, row.expected);
}

// Where the unit is known, the kept time must be the written one cut to that unit, so exFAT passes
// with .12 and fails with .10. Where only the words decide, second 6 passes because 6 and 7 share
// the two-second count 3, while second 5 has count 2 and fails.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadBackTest,
    ::testing::Values(ReadBackRow{"ntfsIn100ns", kFuse, 0, 123456700, FsError::None},
                      ReadBackRow{"ntfsExact", kFuse, 0, 123456789, FsError::None},
                      ReadBackRow{"ntfsOldFraction", kFuse, 0, 5, FsError::WriteIgnored},
                      ReadBackRow{"fatInTwoSeconds", kVfat, -1, 0, FsError::None},
                      ReadBackRow{"fatOtherHalf", kVfat, -1, 500000000, FsError::WriteIgnored},
                      ReadBackRow{"exfatIn10ms", kExfat, 0, 120000000, FsError::None},
                      ReadBackRow{"exfatTooCoarse", kExfat, 0, 100000000, FsError::WriteIgnored},
                      ReadBackRow{"exfatOldDay", kExfat, -86400, 120000000, FsError::WriteIgnored},
                      // Elsewhere the unit is not known, and the stamp words decide.
                      ReadBackRow{"ext4SameWords", kExt4, -1, 0, FsError::None},
                      ReadBackRow{"ext4OtherWords", kExt4, -2, 0, FsError::WriteIgnored},
                      ReadBackRow{"smbSameWords", kCifs, -1, 0, FsError::None}),
    RowName{});

}  // namespace
}  // namespace zv::test
