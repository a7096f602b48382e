// A real NTFS volume for tests: an image made with mkntfs in a temporary folder of its own,
// mounted with ntfs-3g, and unmounted however the test ends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/dosfs/fs_test_support.h"
#include "tests/support/run_tool.h"

namespace zv::test {

// NTFS attribute bits the tests set besides the four.
inline constexpr std::uint32_t kNtfsSparse = 0x200;
inline constexpr std::uint32_t kNtfsNotContentIndexed = 0x2000;

class NtfsVolume {
  public:
    // Why no volume can be had here (no /dev/fuse, a tool missing, not root); empty when one can.
    static std::string Unavailable();

    // Makes and mounts the volume, with ntfs-3g's mount options (may be empty). Throws on failure.
    explicit NtfsVolume(const std::string& options = "");
    ~NtfsVolume() = default;
    NtfsVolume(const NtfsVolume&) = delete;
    NtfsVolume& operator=(const NtfsVolume&) = delete;

    // The mount point, with no trailing slash; reachable by every user.
    const std::string& root() const { return root_; }
    std::string operator/(const std::string& name) const { return root_ + "/" + name; }

  private:
    // Undoes the mount as the volume goes, or as its constructor gives up.
    struct MountGuard {
        std::string root;
        bool active = false;
        ~MountGuard();
        MountGuard() = default;
        MountGuard(const MountGuard&) = delete;
        MountGuard& operator=(const MountGuard&) = delete;
    };

    TempDir dir_;
    std::string root_;
    MountGuard mount_;  // after dir_, so that it goes first
};

// Sets the NTFS attribute word of path, through the kernel.
void SetNtfsAttributes(const std::string& path, std::uint32_t attributes);
// The word as getfattr shows it ("-e hex"), independent of the program's own reading; empty
// when getfattr could not read it.
std::optional<std::uint32_t> NtfsAttributesByGetfattr(const std::string& path);

}  // namespace zv::test
