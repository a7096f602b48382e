// Making and mounting the test volume, and reading its attributes with mattrib.
#include "tests/fat/fat_volume.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "tests/support/run_tool.h"

namespace zv::test {
namespace {

// The kernel's vfat converts stamps with the zone given, the tests' process runs in UTC too.
constexpr const char* kZoneOption = "tz=UTC";

// Read-only access is enough, since both FAT ioctls take the descriptor only to find the file. The
// caller owns the descriptor and has to close it.
int OpenForIoctl(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    return fd;
}

}  // namespace

std::string FatVolume::Unavailable() {
    if (std::string reason = FileSystemUnavailable("vfat"); !reason.empty()) {
        return reason;
    }
    // The first missing tool is the one reported, and it is looked for only once the driver check
    // has passed.
    for (const char* tool : {"mkfs.vfat", "mattrib", "mount"}) {
        if (!FindTool(tool)) {
            return std::string(tool) + " is not installed (make deps installs it)";
        }
    }
    return {};
}

// dir_ is declared before the two paths built from it, and mount_ comes last, so on destruction
// the volume goes before the folder that holds its image and mount point.
FatVolume::FatVolume() : image_(dir_ / "image"), root_(dir_ / "volume") {
    // Others may reach the volume, so that tests can act on it as another user.
    ::chmod(dir_.path().c_str(), 0755);
    if (::mkdir(root_.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make the mount point");
    }
    // The shift gives 8 * 1,048,576 = 8,388,608. The file system has to exist in the image before
    // the mount below can find a vfat volume there.
    MakeFileSystemImage(image_, off_t{8} << 20, {"mkfs.vfat"});
    mount_.emplace("vfat", image_, root_, kZoneOption);
}

void FatVolume::Remount(const std::string& options) {
    // The old mount goes first, as both use the same image and mount point. If the new mount
    // throws, mount_ stays empty.
    mount_.reset();
    // "ro" becomes "tz=UTC,ro", while empty options give plain "tz=UTC" with no trailing comma.
    mount_.emplace("vfat", image_, root_,
                   options.empty() ? kZoneOption : std::string(kZoneOption) + "," + options);
}

std::optional<std::map<std::string, std::uint32_t>> FatVolume::AttributesByMattrib() const {
    // mattrib reads the image file itself, so changes the mounted volume has not yet written out
    // would be missed without this.
    if (mount_) {
        mount_->Sync();
    }
    std::string output;
    if (RunTool({"mattrib", "-i", image_, "::/*"}, &output) != 0) {
        return std::nullopt;
    }
    // "  A  SHR     ::/name": the letters stand before the name.
    std::map<std::string, std::uint32_t> files;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("::/");
        if (at == std::string::npos) {
            continue;
        }
        // Indexing makes the entry with 0 at once, so a file with none of the letters is still
        // listed. The 3 skips "::/".
        std::uint32_t& attributes = files[line.substr(at + 3)];
        // Only the part before "::/" is scanned, so capitals in a name set no bits: "     R
        // ::/RASH" gives kReadOnly alone.
        for (const char letter : line.substr(0, at)) {
            attributes |= letter == 'A'   ? dos_bit::kArchive
                          : letter == 'S' ? dos_bit::kSystem
                          : letter == 'H' ? dos_bit::kHidden
                          : letter == 'R' ? dos_bit::kReadOnly
                                          : 0;
        }
    }
    return files;
}

void SetFatAttributes(const std::string& path, std::uint32_t attributes) {
    const int fd = OpenForIoctl(path);
    // The value replaces the whole set of bits and adds nothing to the old ones. The result is
    // kept so that the descriptor is closed before the throw.
    const int result = ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes);
    ::close(fd);
    if (result != 0) {
        throw std::runtime_error("cannot set the FAT attributes of " + path);
    }
}

std::optional<std::uint32_t> FatAttributes(const std::string& path) {
    const int fd = OpenForIoctl(path);
    std::uint32_t attributes = 0;
    // A path that cannot be opened throws from OpenForIoctl; only a failing ioctl gives the empty
    // result.
    const int result = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes);
    ::close(fd);
    return result == 0 ? std::optional<std::uint32_t>(attributes) : std::nullopt;
}

}  // namespace zv::test
