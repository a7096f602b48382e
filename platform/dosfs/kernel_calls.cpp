// The real kernel calls behind the seam.
#include "platform/dosfs/kernel_calls.h"

#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>

namespace zv::dosfs {
namespace {

class SystemCalls final : public KernelCalls {
  public:
    int GetFatAttributes(int fd, std::uint32_t& attributes) const override {
        return ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0 ? 0 : errno;
    }
    int SetFatAttributes(int fd, std::uint32_t attributes) const override {
        return ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes) == 0 ? 0 : errno;
    }
    int SetTimes(int fd, const timespec (&times)[2]) const override {
        return ::futimens(fd, times) == 0 ? 0 : errno;
    }
};

}  // namespace

const KernelCalls& SystemKernelCalls() {
    static const SystemCalls calls;
    return calls;
}

NoFatDevice NoFatDeviceOf(int dirFd) {
    constexpr long kMsdosMagic = 0x4d44;
    constexpr long kExfatMagic = 0x2011BAB0;
    struct statfs fileSystem {};
    struct stat status {};
    if (::fstatfs(dirFd, &fileSystem) != 0 || ::fstat(dirFd, &status) != 0) {
        return {};
    }
    const long type = fileSystem.f_type;
    return {status.st_dev, type != kMsdosMagic && type != kExfatMagic};
}

bool MeansNoFatAttributes(int osError) {
    return osError == ENOTTY || osError == ENOTSUP || osError == EINVAL || osError == ENOSYS;
}

}  // namespace zv::dosfs
