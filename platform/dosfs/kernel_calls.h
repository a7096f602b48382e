// The few kernel calls that tests must be able to stand in for: the FAT attribute ioctls, which
// need a FAT driver, and the stamp write, whose silent loss no local file system shows.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>

namespace zv::dosfs {

// DOS attribute bits as the FAT ioctls carry them.
namespace fat {
inline constexpr std::uint32_t kReadOnly = 0x01;
inline constexpr std::uint32_t kHidden = 0x02;
inline constexpr std::uint32_t kSystem = 0x04;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kClearedByRestamp = kReadOnly | kHidden | kSystem | kArchive;
}  // namespace fat

// Each call answers 0 or the errno value of its failure.
class KernelCalls {
  public:
    virtual ~KernelCalls() = default;
    virtual int GetFatAttributes(int fd, std::uint32_t& attributes) const = 0;
    virtual int SetFatAttributes(int fd, std::uint32_t attributes) const = 0;
    virtual int SetTimes(int fd, const timespec (&times)[2]) const = 0;
};

// The real calls.
const KernelCalls& SystemKernelCalls();

// A device known to lack the FAT attribute ioctls, so that the files of a directory run on it are
// not each asked for them.
struct NoFatDevice {
    dev_t device = 0;
    bool known = false;
};
// The answer for the file system holding the open directory dirFd.
NoFatDevice NoFatDeviceOf(int dirFd);

// errno values by which a file system says it has no FAT attribute ioctls.
bool MeansNoFatAttributes(int osError);

}  // namespace zv::dosfs
