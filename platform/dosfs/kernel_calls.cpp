// The real kernel calls behind the seam.
#include "platform/dosfs/kernel_calls.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace zv::dosfs {
namespace {

// A path descriptor's file by its entry in /proc, which the attribute calls follow to the file
// itself and which opens nothing: on an SMB share an open is a round trip of its own.
std::array<char, 32> ThroughProc(int fd) {
    std::array<char, 32> path{};
    std::snprintf(path.data(), path.size(), "/proc/self/fd/%d", fd);
    return path;
}

class SystemCalls final : public KernelCalls {
  public:
    int FileSystemType(int fd, long& type) const override {
        struct statfs fileSystem {};
        if (::fstatfs(fd, &fileSystem) != 0) {
            return errno;
        }
        type = static_cast<long>(fileSystem.f_type);
        return 0;
    }
    int GetFatAttributes(int fd, std::uint32_t& attributes) const override {
        return ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0 ? 0 : errno;
    }
    int SetFatAttributes(int fd, std::uint32_t attributes) const override {
        return ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes) == 0 ? 0 : errno;
    }
    int GetXattrWord(int fd, const char* name, XattrWord& value) const override {
        // One byte more than a word, so that a longer value shows as one.
        std::array<std::uint8_t, sizeof(XattrWord) + 1> buffer{};
        ssize_t length = ::fgetxattr(fd, name, buffer.data(), buffer.size());
        if (length < 0 && errno == EBADF) {
            length = ::getxattr(ThroughProc(fd).data(), name, buffer.data(), buffer.size());
        }
        if (length < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(length) != value.size()) {
            return ERANGE;
        }
        std::copy_n(buffer.begin(), value.size(), value.begin());
        return 0;
    }
    int SetXattrWord(int fd, const char* name, const XattrWord& value) const override {
        if (::fsetxattr(fd, name, value.data(), value.size(), 0) == 0) {
            return 0;
        }
        if (errno != EBADF) {
            return errno;
        }
        const auto path = ThroughProc(fd);
        return ::setxattr(path.data(), name, value.data(), value.size(), 0) == 0 ? 0 : errno;
    }
    int SetTimes(int fd, const timespec (&times)[2]) const override {
        // A path descriptor takes the empty path since Linux 5.8; before, only an open file.
        if (::utimensat(fd, "", times, AT_EMPTY_PATH) == 0) {
            return 0;
        }
        if (errno != EINVAL) {
            return errno;
        }
        return ::futimens(fd, times) == 0 ? 0 : errno;
    }
    int SetMode(int fd, mode_t mode) const override {
        // A path descriptor takes the empty path since Linux 6.6. Before, or where a filter
        // refuses the call, fchmod answers, which takes only an open file.
        if (::syscall(kFchmodat2, fd, "", mode, AT_EMPTY_PATH) == 0) {
            return 0;
        }
        if (errno != ENOSYS && errno != EINVAL && errno != EPERM && errno != EOPNOTSUPP) {
            return errno;
        }
        return ::fchmod(fd, mode) == 0 ? 0 : errno;
    }

  private:
    // Not in every C library's headers yet; the number is the same on every architecture.
#ifdef SYS_fchmodat2
    static constexpr long kFchmodat2 = SYS_fchmodat2;
#else
    static constexpr long kFchmodat2 = 452;
#endif
};

}  // namespace

const KernelCalls& SystemKernelCalls() {
    static const SystemCalls calls;
    return calls;
}

}  // namespace zv::dosfs
