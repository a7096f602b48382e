// Opening without blocking, attribute clearing (FAT ioctls through the seam) and checked writes.
#include "platform/dosfs/file_handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dosfs/dos_attributes.h"
#include "tests/dosfs/fs_test_support.h"
#include "tests/dosfs/scripted_kernel.h"

namespace zv::test {
namespace {

using dosfs::DosStamp;
using dosfs::FileHandle;
using dosfs::FsError;
using dosfs::FsResult;

// 2001/02/04: a real date that no file of these tests carries when opened.
constexpr std::uint16_t kOtherDate = ((2001 - 1980) << 9) | (2 << 5) | 4;

// Keeps just the error. The result, with any handle in it, is a temporary that is gone before the
// caller compares.
FsError OpenError(const std::string& path) {
    return FileHandle::Open(path).status.error;
}

TEST(FileHandle, OpensOnlyRegularFilesAndNeverBlocks) {
    const TempDir dir;
    WriteFile(dir / "file");
    MakeFifo(dir / "fifo");
    ::mkdir((dir / "sub").c_str(), 0755);
    MakeSymlink(dir / "file", dir / "link");

    EXPECT_EQ(OpenError(dir / "file"), FsError::None);
    EXPECT_EQ(OpenError(dir / "link"), FsError::None);  // a single target follows its link
    EXPECT_EQ(OpenError(dir / "fifo"), FsError::NotARegularFile);  // no writer, yet no hang
    EXPECT_EQ(OpenError(dir / "sub"), FsError::NotARegularFile);
    // A character device that opens without trouble, so the refusal has to come from its file
    // type.
    EXPECT_EQ(OpenError("/dev/null"), FsError::NotARegularFile);
    EXPECT_EQ(OpenError(dir / "missing"), FsError::NotFound);
    // A regular file used as a directory counts as not found, the same as a missing name.
    EXPECT_EQ(OpenError(dir / "file/below"), FsError::NotFound);
    // The explicit length keeps the embedded NUL in the string. Built from the bare literal, the
    // path would be just "ab" and the case would not be tested.
    EXPECT_EQ(OpenError(std::string("ab\0c", 4)), FsError::BadPath);
    // The slash makes this one character longer than kMaxPathLength.
    EXPECT_EQ(OpenError("/" + std::string(dosfs::kMaxPathLength, 'a')), FsError::PathTooLong);
}

TEST(FileHandle, OpenAtNeverFollowsALink) {
    const TempDir dir;
    WriteFile(dir / "file");
    MakeSymlink(dir / "file", dir / "link");
    const int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    EXPECT_TRUE(FileHandle::OpenAt(dirFd, "file").ok());
    // The target is a regular file that Open accepts through the same kind of link, so the error
    // is about the link itself.
    EXPECT_EQ(FileHandle::OpenAt(dirFd, "link").status.error, FsError::NotARegularFile);
    ::close(dirFd);
}

// On a kernel that sets a mode through a pin and on one that takes only an open file alike.
TEST(FileHandle, ClearingAddsOnlyTheOwnersWriteBit) {
    const TempDir dir;
    const std::string path = dir / "file";
    for (const bool throughPin : {true, false}) {
        // A fresh kernel for each round starts modeWrites from zero.
        ScriptedKernel kernel;
        kernel.modesThroughPin = throughPin;
        int changed = 0;
        // Mode before and mode expected after. 0444 and 0400 gain 0200 and nothing else. 0604
        // stays because the owner may already write, even though the group may not. 04755 and
        // 02764 check that the setuid and setgid bits survive.
        for (const auto& [before, after] : {std::pair{0444, 0644},
                                            {0400, 0600},
                                            {0644, 0644},
                                            {0604, 0604},
                                            {04755, 04755},
                                            {02764, 02764}}) {
            WriteFile(path);
            ::chmod(path.c_str(), before);
            EXPECT_TRUE(dosfs::SetNormalAttributes(path, kernel).ok());
            EXPECT_EQ(Mode(path), static_cast<mode_t>(after))
                << "from " << std::oct << before << (throughPin ? "" : " on an older kernel");
            changed += before != after ? 1 : 0;
            ::unlink(path.c_str());
        }
        // Two of the six rows change the mode, so 2 writes are expected through a pin and 4
        // without it, two for each change. The four rows that need no change must not add a write
        // on either kernel.
        EXPECT_EQ(kernel.modeWrites, changed + (throughPin ? 0 : changed));
    }
}

// Where the kernel sets a mode through a pin, a read-only file found in a listing is never opened
// for it.
TEST(FileHandle, AReadOnlyFileIsNotOpenedToBeMadeWritable) {
    const TempDir dir;
    const std::string path = dir / "file";
    WriteFile(path);
    ::chmod(path.c_str(), 0444);
    const int pin = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    ASSERT_GE(pin, 0);
    // Probes with the mode the file already has, so a kernel that accepts the call leaves the file
    // as the test needs it. EBADF is the answer of one that refuses an O_PATH descriptor.
    const int error = dosfs::SystemKernelCalls().SetMode(pin, 0444);
    ::close(pin);
    if (error == EBADF) {
        GTEST_SKIP() << "this kernel sets a mode only through an open file";
    }
    // Non-blocking, because the test expects an empty queue: a blocking read at the end would wait
    // forever. The watch is added after the probe, so an event would come from the calls under
    // test and not from the probe's own open.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    ::inotify_add_watch(watch, path.c_str(), IN_OPEN);
    {
        // The inner scope ends the handle before the queue is read, so the check covers its whole
        // life.
        FsResult<FileHandle> file = FileHandle::OpenAt(dirFd, "file", dosfs::FileSystemOf(dirFd));
        ASSERT_TRUE(file.ok());
        EXPECT_TRUE(file.value.ClearAttributes().ok());
    }
    EXPECT_EQ(Mode(path), 0644u);
    char buffer[4096];
    EXPECT_LT(::read(watch, buffer, sizeof buffer), 0);  // no event
    ::close(watch);
    ::close(dirFd);
}

TEST(FileHandle, FatAttributesAreClearedThroughTheIoctls) {
    const TempDir dir;
    WriteFile(dir / "file");
    ScriptedKernel fat;
    fat.type = kVfat;
    fat.getError = 0;
    // Four bits to clear and one that must survive. Writing plain 0 would also count as one set,
    // but would fail the check of the value.
    fat.attributes = dosfs::dos::kReadOnly | dosfs::dos::kHidden | dosfs::dos::kSystem |
                     dosfs::dos::kArchive | 0x08;
    EXPECT_TRUE(dosfs::SetNormalAttributes(dir / "file", fat).ok());
    EXPECT_EQ(fat.sets, 1);
    EXPECT_EQ(fat.attributesSet, 0x08u);  // bits other than the four stay

    ScriptedKernel plain;
    plain.type = kVfat;
    plain.getError = 0;
    EXPECT_TRUE(dosfs::SetNormalAttributes(dir / "file", plain).ok());
    EXPECT_EQ(plain.sets, 0);  // nothing to clear, nothing written
}

TEST(FileHandle, FatIoctlFailuresAreReported) {
    const TempDir dir;
    WriteFile(dir / "file");
    struct Row {
        int getError;
        int setError;
        FsError expected;
    };
    // ENOTTY means the driver has no attribute calls. That is no failure here, since the file's
    // mode is already writable. An EIO from the same call is one. The last two rows let the read
    // succeed, so that the error of the write comes through.
    for (const Row& row :
         {Row{ENOTTY, 0, FsError::None}, Row{EIO, 0, FsError::IoError},
          Row{0, EPERM, FsError::AccessDenied}, Row{0, EROFS, FsError::ReadOnlyFileSystem}}) {
        ScriptedKernel kernel;
        kernel.type = kVfat;
        kernel.getError = row.getError;
        // Gives the call something to clear. Without it no write would be made and setError would
        // never be seen.
        kernel.attributes = dosfs::dos::kArchive;
        kernel.setError = row.setError;
        EXPECT_EQ(dosfs::SetNormalAttributes(dir / "file", kernel).error, row.expected)
            << row.getError << "/" << row.setError;
    }
}

// exFAT keeps read-only in the file's entry beside the mode: a driver without the attribute calls
// takes the write bit only until the volume is mounted again. A driver whose mask drops the mode
// answers the chmod with success and leaves the file as it was.
TEST(FileHandle, AWriteBitThatWouldNotStayIsAFailure) {
    struct Row {
        const char* name;
        long type;
        int getError;  // of the attribute calls
        bool dropsModes;
        mode_t before;
        FsError expected;
        mode_t after;
        // Tells a refusal made before touching the file (0) from a loss noticed after the chmod
        // (1).
        int modeWrites;
    };
    // Without the attribute calls, a 0444 file on exFAT is refused with no chmod tried, while a
    // 0644 file needs nothing and succeeds. In the last two rows the chmod reports success but the
    // mode is still 0444, so the expected error can't come from the call's own answer.
    const Row rows[] = {
        {"exfatWithoutCalls", kExfat, ENOTTY, false, 0444, FsError::AccessDenied, 0444, 0},
        {"exfatWithoutCallsWritable", kExfat, ENOTTY, false, 0644, FsError::None, 0644, 0},
        {"exfatWithCalls", kExfat, 0, false, 0444, FsError::None, 0644, 1},
        {"fatMaskDropsTheMode", kVfat, 0, true, 0444, FsError::AccessDenied, 0444, 1},
        {"plainDropsTheMode", kExt4, ENOTTY, true, 0444, FsError::AccessDenied, 0444, 1},
    };
    const TempDir dir;
    const std::string path = dir / "file";
    for (const Row& row : rows) {
        WriteFile(path);
        ::chmod(path.c_str(), row.before);
        ScriptedKernel kernel;
        kernel.type = row.type;
        kernel.getError = row.getError;
        kernel.attributes = dosfs::dos::kReadOnly | dosfs::dos::kArchive;
        kernel.dropModes = row.dropsModes;
        EXPECT_EQ(dosfs::SetNormalAttributes(path, kernel).error, row.expected) << row.name;
        EXPECT_EQ(Mode(path), row.after) << row.name;
        EXPECT_EQ(kernel.modeWrites, row.modeWrites) << row.name;
        ::unlink(path.c_str());
    }
}

TEST(FileHandle, StampIsWrittenAndReadBack) {
    const ScopedTimeZone utc("UTC");
    const TempDir dir;
    const std::string path = dir / "file";
    WriteFile(path);
    // Seven seconds and 5 ns do not fit a stamp, which counts seconds in steps of two. Setting the
    // stamp just read must still count as no change, or the write would lose that finer part.
    SetModificationTime(path, Utc(2001, 2, 3, 4, 5, 7), 5);

    ScriptedKernel kernel;
    auto file = FileHandle::Open(path, kernel);
    ASSERT_TRUE(file.ok());
    const DosStamp read = file.value.GetStamp().value;
    EXPECT_TRUE(file.value.SetStamp(read).ok());
    EXPECT_EQ(kernel.timeWrites, 0);  // nothing changed, nothing written

    // Hours start at bit 11, minutes at bit 5, and the low five bits hold half the seconds: 23, 59
    // and 29 give 23:59:58. The date stays 3 February.
    const DosStamp wanted{static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29), read.date};
    EXPECT_TRUE(file.value.SetStamp(wanted).ok());
    EXPECT_EQ(file.value.GetStamp().value, wanted);
    EXPECT_EQ(ModificationTime(path).tv_sec, Utc(2001, 2, 3, 23, 59, 58));
}

TEST(FileHandle, AWriteTheFileSystemIgnoredFails) {
    const ScopedTimeZone utc("UTC");
    const TempDir dir;
    WriteFile(dir / "file");
    SetModificationTime(dir / "file", Utc(2001, 2, 3));
    ScriptedKernel kernel;
    kernel.ignoreTimes = true;
    auto file = FileHandle::Open(dir / "file", kernel);
    ASSERT_TRUE(file.ok());
    const DosStamp read = file.value.GetStamp().value;
    // Only the date differs, 4 February against 3 February, so there is something to write. The
    // kernel then takes the call without changing the file.
    EXPECT_EQ(file.value.SetStamp({read.time, kOtherDate}).error, FsError::WriteIgnored);
    EXPECT_EQ(kernel.timeWrites, 1);
}

TEST(FileHandle, NobodyCannotChangeAnotherUsersFile) {
    // mkdtemp makes the directory with mode 0700, so it has to be opened up before nobody can
    // reach the files in it.
    const TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    WriteFile(dir / "readonly");
    ::chmod((dir / "readonly").c_str(), 0444);
    WriteFile(dir / "writable");
    ::chmod((dir / "writable").c_str(), 0666);
    // The result comes back as a number, and each step that can fail has its own, so a failing
    // test shows which one it was.
    const auto code = RunAsNobody([&] {
        auto readOnly = FileHandle::Open(dir / "readonly");
        auto writable = FileHandle::Open(dir / "writable");
        if (!readOnly.ok() || !writable.ok()) {
            return 1;
        }
        if (readOnly.value.ClearAttributes().error != FsError::AccessDenied) {
            return 2;
        }
        if (!writable.value.ClearAttributes().ok()) {
            return 3;  // already writable: nothing to change, so nothing fails
        }
        const DosStamp read = writable.value.GetStamp().value;
        const DosStamp later{read.time, kOtherDate};
        // Mode 0666 lets nobody write the contents, but setting a chosen time takes the file's
        // owner.
        return writable.value.SetStamp(later).error == FsError::AccessDenied ? 0 : 4;
    });
    if (!code) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(*code, 0);
}

TEST(FileHandle, AnOwnerKeepsTheSetgidBitOfAWritableFile) {
    const TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir / "setgid";
    WriteFile(path);
    // nobody is not in group 0, so any chmod by nobody would drop the setgid bit.
    if (::chown(path.c_str(), 65534, 0) != 0 || ::chmod(path.c_str(), 02764) != 0) {
        GTEST_SKIP() << "cannot hand the file to nobody";
    }
    const auto code = RunAsNobody([&] { return dosfs::SetNormalAttributes(path).ok() ? 0 : 1; });
    if (!code) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(*code, 0);
    // Success alone would not prove this: a chmod to the very same mode would also succeed, yet
    // leave 0764.
    EXPECT_EQ(Mode(path), 02764u);
}

TEST(FileHandle, AReadOnlyMountRefusesAttributesAndStamps) {
    const TempDir dir;
    const std::string mount = dir / "mnt";
    ::mkdir(mount.c_str(), 0755);
    const auto code = RunOnReadOnlyMount(
        mount,
        [&] {
            // Setup runs while the mount is still writable. The read-only file is one whose mode
            // would have to change, so clearing it can't succeed by finding nothing to do.
            WriteFile(mount + "/readonly");
            ::chmod((mount + "/readonly").c_str(), 0444);
            WriteFile(mount + "/writable");
        },
        [&] {
            auto readOnly = FileHandle::Open(mount + "/readonly");
            auto writable = FileHandle::Open(mount + "/writable");
            if (!readOnly.ok() || !writable.ok()) {
                return 1;
            }
            // The handles open, since reading is allowed. The error must name the mount and not
            // the permissions.
            if (readOnly.value.ClearAttributes().error != FsError::ReadOnlyFileSystem) {
                return 2;
            }
            const DosStamp read = writable.value.GetStamp().value;
            const DosStamp later{read.time, kOtherDate};
            return writable.value.SetStamp(later).error == FsError::ReadOnlyFileSystem ? 0 : 3;
        });
    if (!code) {
        GTEST_SKIP() << "no private mounts here";
    }
    EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace zv::test
