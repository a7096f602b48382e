// A file opened for reading: its checks, attributes and stamp all go through the one handle.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string_view>
#include <utility>

#include "platform/dosfs/dos_time.h"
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
    static FsResult<FileHandle> Open(std::string_view path,
                                     const KernelCalls& kernel = SystemKernelCalls());
    // Opens name inside the directory dirFd; a link is never followed.
    static FsResult<FileHandle> OpenAt(int dirFd, const char* name, NoFatDevice noFat = {},
                                       const KernelCalls& kernel = SystemKernelCalls());

    bool isOpen() const { return fd_ >= 0; }
    // Gives up the descriptor, unclosed, to a caller that closes it elsewhere; -1 when none.
    int Release() { return std::exchange(fd_, -1); }
    mode_t mode() const { return status_.st_mode; }

    // False once the file has lost its last name: removed, or replaced by another file under it.
    // Right after a write it answers from the status the write read back.
    bool HasName() const;

    // Leaves the file without read-only, hidden, system and archive where the file system can
    // say so: the owner's write bit, and the DOS attributes on FAT. Changes only what is set.
    FsStatus ClearAttributes();
    // The stamp as the file had it when opened or last written.
    FsResult<DosStamp> GetStamp() const;
    // Writes only the words that differ from GetStamp(), then reads the stamp back; a file system
    // that kept another stamp gives WriteIgnored.
    FsStatus SetStamp(DosStamp stamp);

  private:
    FileHandle(int fd, const KernelCalls& kernel) : fd_(fd), kernel_(&kernel) {}
    static FsResult<FileHandle> Adopt(int fd, const KernelCalls& kernel, NoFatDevice noFat);
    FsStatus ClearFatAttributes();
    void Close();

    int fd_ = -1;
    struct stat status_ {};
    std::optional<DosStamp> stamp_;  // of status_
    bool statusReadBack_ = false;    // status_ was read after the last write
    bool skipFat_ = false;
    const KernelCalls* kernel_ = nullptr;
};

// The existence probe: success when path is a regular file that can be opened for reading.
FsStatus ProbeFile(std::string_view path);
// Clears the attributes of the file at path, as FileHandle::ClearAttributes.
FsStatus SetNormalAttributes(std::string_view path,
                             const KernelCalls& kernel = SystemKernelCalls());

}  // namespace zv::dosfs
