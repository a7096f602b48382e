// A regular file pinned at its name: its checks, attributes and stamp all go through the one pin.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/dosfs/dos_attributes.h"
#include "platform/dosfs/dos_time.h"
#include "platform/dosfs/fs_kind.h"
#include "platform/dosfs/fs_result.h"
#include "platform/dosfs/kernel_calls.h"

namespace zv::dosfs {

// The pin is a path descriptor (O_PATH): taking it opens nothing, so a FIFO or a device put under
// the name is never opened, only seen for what it is. The file is opened for real only where a
// call needs it (the DOS attributes, a kernel that takes no mode or times through a pin), and
// only once it is known to be a regular file that the user may read.
class FileHandle {
  public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // A regular file the user may read, pinned without blocking; a link is followed. The kind of
    // its file system is decided when first needed.
    static FsResult<FileHandle> Open(std::string_view path,
                                     const KernelCalls& kernel = SystemKernelCalls());
    // name inside the directory dirFd, whose file system is fileSystem; a link is never
    // followed. A run hands every file the same times, which remember its conversions.
    static FsResult<FileHandle> OpenAt(int dirFd, const char* name, FileSystem fileSystem = {},
                                       const KernelCalls& kernel = SystemKernelCalls(),
                                       LocalTimeCache* times = nullptr);

    mode_t mode() const { return status_.st_mode; }
    // The kind of the file's file system: the directory's when on its device, else decided
    // now, once.
    FsKind fsKind();

    // False once the file has lost its last name: removed, or replaced by another file under it.
    // Right after a write it answers from the status the write read back.
    bool HasName() const;
    // Whether path names this very file now (a link followed).
    bool IsNamedBy(std::string_view path) const;

    // Leaves the file without read-only, hidden, system and archive where the file system can
    // say so: the DOS attributes on FAT, exFAT, NTFS and SMB, then the owner's write bit. Changes
    // only what is set. A write bit that does not stay (a mask of vfat or exFAT), or one that
    // would not reach the volume (exFAT without the attribute calls), is a failure.
    FsStatus ClearAttributes();
    // The stamp as the file had it when its status was last read: at its opening, or after a
    // change of its attributes or stamp.
    FsResult<DosStamp> GetStamp() const {
        if (pin_ < 0) {
            return {{}, Fail(FsError::BadPath)};
        }
        if (!stamp_) {
            return {{}, Fail(FsError::NotRepresentable)};
        }
        return {*stamp_, {}};
    }
    // Writes only the words that differ from GetStamp(), then reads the stamp back; a file system
    // that kept another stamp, or more or less of the instant than its unit allows, gives
    // WriteIgnored.
    FsStatus SetStamp(DosStamp stamp);

  private:
    static FsResult<FileHandle> Adopt(int pin, const KernelCalls& kernel, FileSystem fileSystem,
                                      LocalTimeCache* times);
    FsStatus CheckReadable(uid_t user);
    FsResult<int> Opened();
    FsStatus ReadStatus();
    FsResult<DosBits> ClearDosBits();
    template <class Call>
    FsStatus ThroughPin(const Call& call);
    FsStatus WriteTimes(const timespec& instant);
    std::optional<DosStamp> Pack(const timespec& instant);
    FsResult<timespec> Resolve(DosStamp read, DosStamp wanted);
    void Close();

    int pin_ = -1;
    int opened_ = -1;  // the same file opened for reading, once a call needed it
    struct stat status_ {};
    std::optional<DosStamp> stamp_;  // of status_
    bool statusReadBack_ = false;    // status_ was read after the last change
    FsKind kind_ = FsKind::Unknown;
    const KernelCalls* kernel_ = nullptr;
    LocalTimeCache* times_ = nullptr;  // the run's, if any
};

// The existence probe: success when path is a regular file that can be opened for reading.
FsStatus ProbeFile(std::string_view path);
// Clears the attributes of the file at path, as FileHandle::ClearAttributes.
FsStatus SetNormalAttributes(std::string_view path,
                             const KernelCalls& kernel = SystemKernelCalls());

}  // namespace zv::dosfs
