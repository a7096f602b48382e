// A real FAT volume for tests: an image made with mkfs.vfat in a temporary folder of its own,
// mounted with the kernel's vfat driver, and unmounted however the test ends.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tests/dosfs/fs_test_support.h"
#include "tests/uml/guest_kernel.h"

namespace zv::test {

class FatVolume {
  public:
    // Why no volume can be had here (no vfat driver, a tool missing, not root); empty when one
    // can.
    static std::string Unavailable();

    // Makes the image and mounts it for root to fill. Throws on failure.
    FatVolume();

    // Unmounts and mounts again with vfat's options (besides tz=UTC, always given); what was
    // written is then read from the image.
    void Remount(const std::string& options);

    // The mount point, with no trailing slash; reachable by every user.
    const std::string& root() const { return root_; }
    std::string operator/(const std::string& name) const { return root_ + "/" + name; }
    const std::string& image() const { return image_; }

    // The four bits of each file in the root directory by name, as mattrib reads them from the
    // image, past the kernel; empty when mattrib could not read them.
    std::optional<std::map<std::string, std::uint32_t>> AttributesByMattrib() const;

  private:
    TempDir dir_;
    std::string image_;
    std::string root_;
    std::optional<LoopMount> mount_;
};

// Sets the FAT attribute bits of path through the kernel's ioctl.
void SetFatAttributes(const std::string& path, std::uint32_t attributes);
// The bits through the same ioctl; empty when it fails.
std::optional<std::uint32_t> FatAttributes(const std::string& path);

}  // namespace zv::test
