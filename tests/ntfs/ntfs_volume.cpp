// Making, mounting and unmounting the test volume, and reading attributes with getfattr.
#include "tests/ntfs/ntfs_volume.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace zv::test {
namespace {

// Provides a real NTFS volume for the tests: it formats an image file with mkntfs, mounts it with
// ntfs-3g, and has a guard member unmount it again. A test asks Unavailable first and constructs
// the volume only when the answer is empty, since the constructor throws on failure. Attribute
// words are written with setxattr but read back through the getfattr tool, both under the name
// below.
constexpr const char* kAttributeName = "system.ntfs_attrib_be";

void Unmount(const std::string& root) {
    // ntfs-3g may still be busy with the last close for a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // EINVAL means root is not a mount point and ENOENT that it does not exist; either way
        // nothing is left to unmount. Other errors are retried for about five seconds, 50 times
        // 100 ms, before the mount is detached lazily.
        if (::umount2(root.c_str(), 0) == 0 || errno == EINVAL || errno == ENOENT) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::umount2(root.c_str(), MNT_DETACH);
}

}  // namespace

std::string NtfsVolume::Unavailable() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return "/dev/fuse is not available";
    }
    for (const char* tool : {"mkntfs", "ntfs-3g", "getfattr"}) {
        if (!FindTool(tool)) {
            return std::string(tool) + " is not installed (make deps installs it)";
        }
    }
    if (::geteuid() != 0) {
        return "mounting with ntfs-3g here needs root";
    }
    // An empty reason means that a volume can be made.
    return {};
}

NtfsVolume::NtfsVolume(const std::string& options) : root_(dir_ / "volume") {
    // Others may reach the volume, so that tests can act on it as another user.
    ::chmod(dir_.path().c_str(), 0755);
    const std::string image = dir_ / "image";
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // 16 << 20 is 16 MiB; ftruncate sets the length without writing any data.
    constexpr off_t kImageSize = 16 << 20;
    if (fd < 0 || ::ftruncate(fd, kImageSize) != 0 || ::mkdir(root_.c_str(), 0755) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot make the image file");
    }
    ::close(fd);
    std::string output;
    // The target is a plain file and not a block device, so mkntfs needs -F to go ahead; -f skips
    // the slow zeroing of the volume.
    if (RunTool({"mkntfs", "-F", "-q", "-f", image}, &output) != 0) {
        throw std::runtime_error("mkntfs failed: " + output);
    }
    std::vector<std::string> mount{"ntfs-3g"};
    if (!options.empty()) {
        mount.insert(mount.end(), {"-o", options});
    }
    mount.insert(mount.end(), {image, root_});
    // Marked before the call: a mount that came up although the tool failed is still undone.
    mount_.root = root_;
    mount_.active = true;
    if (RunTool(mount, &output) != 0) {
        throw std::runtime_error("ntfs-3g failed: " + output);
    }
}

// As a member's destructor this runs even if the constructor throws after the mount attempt, when
// the volume's own destructor would not.
NtfsVolume::MountGuard::~MountGuard() {
    if (active) {
        Unmount(root);
    }
}

void SetNtfsAttributes(const std::string& path, std::uint32_t attributes) {
    // The most significant byte goes first whatever the host's byte order: 0x21 is stored as 00 00
    // 00 21.
    const std::array<std::uint8_t, 4> bytes = {
        static_cast<std::uint8_t>(attributes >> 24), static_cast<std::uint8_t>(attributes >> 16),
        static_cast<std::uint8_t>(attributes >> 8), static_cast<std::uint8_t>(attributes)};
    if (::setxattr(path.c_str(), kAttributeName, bytes.data(), bytes.size(), 0) != 0) {
        throw std::runtime_error("cannot set the NTFS attributes of " + path);
    }
}

// Gives no value when the tool fails or its output lacks the attribute, so callers can tell that
// from a word of 0.
std::optional<std::uint32_t> NtfsAttributesByGetfattr(const std::string& path) {
    std::string output;
    if (RunTool({"getfattr", "--absolute-names", "-n", kAttributeName, "-e", "hex", path},
                &output) != 0) {
        return std::nullopt;
    }
    const std::string key = std::string(kAttributeName) + "=0x";
    const std::size_t at = output.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    // Takes the eight hex digits of the four bytes, so 00000021 after the key reads as 0x21,
    // matching the byte order used for writing.
    return static_cast<std::uint32_t>(std::stoul(output.substr(at + key.size(), 8), nullptr, 16));
}

}  // namespace zv::test
