// A file opened for reading: its checks, attributes and stamp all go through the one handle.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "platform/dosfs/dos_time.h"
#include "platform/dosfs/fs_kind.h"
#include "platform/dosfs/fs_result.h"
#include "platform/dosfs/kernel_calls.h"

namespace zv::dosfs {

class FileHandle {
  public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Opens a regular file without blocking and without taking a terminal; a link is followed.
    // The kind of its file system is decided when first needed.
    static FsResult<FileHandle> Open(std::string_view path,
                                     const KernelCalls& kernel = SystemKernelCalls());
    // Opens name inside the directory dirFd, whose file system is fileSystem; a link is never
    // followed.
    static FsResult<FileHandle> OpenAt(int dirFd, const char* name, FileSystem fileSystem = {},
                                       const KernelCalls& kernel = SystemKernelCalls());

    mode_t mode() const { return status_.st_mode; }
    // The kind of the file's file system: the directory's when on its device, else decided
    // now, once.
    FsKind fsKind();

    // False once the file has lost its last name: removed, or replaced by another file under it.
    // Right after a write it answers from the status the write read back.
    bool HasName() const;

    // Leaves the file without read-only, hidden, system and archive where the file system can
    // say so: the DOS attributes on FAT, exFAT, NTFS and SMB, then the owner's write bit. Changes
    // only what is set.
    FsStatus ClearAttributes();
    // The stamp as the file had it when its status was last read.
    FsResult<DosStamp> GetStamp() const;
    // The stamp the file has now, read through the handle; SetStamp then writes against it.
    FsResult<DosStamp> ReadStamp();
    // Writes only the words that differ from GetStamp(), then reads the stamp back; a file system
    // that kept another stamp, or more or less of the instant than its unit allows, gives
    // WriteIgnored.
    FsStatus SetStamp(DosStamp stamp);

  private:
    FileHandle(int fd, const KernelCalls& kernel) : fd_(fd), kernel_(&kernel) {}
    static FsResult<FileHandle> Adopt(int fd, const KernelCalls& kernel, FileSystem fileSystem);
    FsStatus ClearDosBits();
    void Close();

    int fd_ = -1;
    struct stat status_ {};
    std::optional<DosStamp> stamp_;  // of status_
    bool statusReadBack_ = false;    // status_ was read after the last change
    FsKind kind_ = FsKind::Unknown;
    const KernelCalls* kernel_ = nullptr;
};

// The existence probe: success when path is a regular file that can be opened for reading.
FsStatus ProbeFile(std::string_view path);
// Clears the attributes of the file at path, as FileHandle::ClearAttributes.
FsStatus SetNormalAttributes(std::string_view path,
                             const KernelCalls& kernel = SystemKernelCalls());

}  // namespace zv::dosfs
