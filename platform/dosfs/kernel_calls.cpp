// The real kernel calls behind the seam.
#include "platform/dosfs/kernel_calls.h"

#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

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

bool MeansNoFatAttributes(int osError) {
    return osError == ENOTTY || osError == ENOTSUP || osError == EINVAL || osError == ENOSYS;
}

}  // namespace zv::dosfs
