// What the FAT, exFAT and SMB suites need of the guest they run in (user-mode Linux or a virtual
// machine): the file systems its kernel offers, and images mounted through its loop devices.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zv::test {

// The four bits a re-stamp clears, the same on FAT and SMB.
namespace dos_bit {
inline constexpr std::uint32_t kReadOnly = 0x01;
inline constexpr std::uint32_t kHidden = 0x02;
inline constexpr std::uint32_t kSystem = 0x04;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kFour = kReadOnly | kHidden | kSystem | kArchive;
}  // namespace dos_bit

// A file name with its attribute word.
struct NamedWord {
    std::string name;
    std::uint32_t attributes;
};
// Each of the 16 combinations of the four bits under a name of its own, every fifth name with a
// leading dot.
std::vector<NamedWord> EveryCombination();

// Makes image, size bytes of holes, and runs mkfs (the tool and its options) on it. Throws on
// failure.
void MakeFileSystemImage(const std::string& image, off_t size, std::vector<std::string> mkfs);

// The whole of an image file, in one read: a guest's emulated processor makes a loop per byte
// dear. Empty when it cannot be read.
std::string ImageBytes(const std::string& path);

// Why a file system of type cannot be mounted here, empty when it can: outside the guest (this
// machine's kernel lacks the driver) or without root.
std::string FileSystemUnavailable(const std::string& type);

// An image file mounted through a loop device; unmounted however the test ends.
class LoopMount {
  public:
    // Mounts image on directory, with mount's options besides loop (may be empty). Throws on
    // failure.
    LoopMount(const std::string& type, const std::string& image, const std::string& directory,
              const std::string& options);
    ~LoopMount();
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    // Writes everything the kernel still holds for the volume to the image.
    void Sync() const;

  private:
    std::string directory_;
};

}  // namespace zv::test
