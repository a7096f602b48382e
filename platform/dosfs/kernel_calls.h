// The few kernel calls that tests must be able to stand in for: the file-system type, the DOS
// attribute ioctls and extended attributes, which need a FAT, NTFS or SMB file system, and the
// stamp write, whose silent loss no local file system shows.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <array>
#include <cstdint>

namespace zv::dosfs {

// The four bytes of an attribute word as an extended attribute carries them; each file system
// says in which byte order.
using XattrWord = std::array<std::uint8_t, 4>;

// Each call answers 0 or the errno value of its failure.
class KernelCalls {
  public:
    virtual ~KernelCalls() = default;
    // The magic number fstatfs gives for the file system holding fd.
    virtual int FileSystemType(int fd, long& type) const = 0;
    virtual int GetFatAttributes(int fd, std::uint32_t& attributes) const = 0;
    virtual int SetFatAttributes(int fd, std::uint32_t attributes) const = 0;
    // A value of any other length than four bytes is refused with ERANGE. fd may be a path
    // descriptor.
    virtual int GetXattrWord(int fd, const char* name, XattrWord& value) const = 0;
    virtual int SetXattrWord(int fd, const char* name, const XattrWord& value) const = 0;
    // fd may be a path descriptor; EBADF where the kernel takes only an open file.
    virtual int SetTimes(int fd, const timespec (&times)[2]) const = 0;
    // The same for the permission bits.
    virtual int SetMode(int fd, mode_t mode) const = 0;
};

// The real calls.
const KernelCalls& SystemKernelCalls();

}  // namespace zv::dosfs
