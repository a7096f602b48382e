// A real exFAT volume for tests: an image made with mkfs.exfat in a temporary folder of its own,
// mounted with the kernel's exfat driver, and read and written past the driver through the
// image's own directory entries.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tests/dosfs/fs_test_support.h"
#include "tests/uml/guest_kernel.h"

namespace zv::test {

// What a file entry of the root directory holds of a file's attributes and modification stamp.
struct ExFatEntry {
    std::uint16_t attributes = 0;
    std::uint32_t modified = 0;       // the timestamp: years since 1980, month, day, hours,
                                      // minutes, two-second count
    std::uint8_t modified10ms = 0;    // 0 to 199, past the two-second count
    std::uint8_t modifiedOffset = 0;  // 0x80 set: valid; the low seven bits signed 15 minutes
    friend bool operator==(const ExFatEntry&, const ExFatEntry&) = default;
};

// The offset byte that says the stamp is UTC.
inline constexpr std::uint8_t kUtcOffset = 0x80;

// The entry's stamp fields for a time of day and date as the volume keeps them, with offset.
ExFatEntry StampFields(int year, int month, int day, int hour, int minute, int second, int tenMs,
                       std::uint8_t offset);
// The instant the entry's stamp names: its fields less its offset, taken as UTC when the offset
// is not marked valid.
timespec EntryInstant(const ExFatEntry& entry);

class ExFatVolume {
  public:
    // Why no volume can be had here (no exfat driver, a tool missing, not root); empty when one
    // can.
    static std::string Unavailable();

    // Makes the image and mounts it. Throws on failure.
    ExFatVolume();

    // Unmounts and mounts again with the driver's options (may be empty): what was written is
    // then read from the image.
    void Remount(const std::string& options);

    const std::string& root() const { return root_; }
    std::string operator/(const std::string& name) const { return root_ + "/" + name; }
    const std::string& image() const { return image_; }

    // The entries of the root directory's files by name, read from the image once the driver has
    // written what it holds.
    std::map<std::string, ExFatEntry> Entries() const;
    // Writes the entries of the files named into the image as a camera or another system would,
    // each set's checksum made anew, with the volume unmounted for it and mounted again.
    void WriteEntries(const std::map<std::string, ExFatEntry>& entries);

  private:
    TempDir dir_;
    std::string image_;
    std::string root_;
    std::optional<LoopMount> mount_;
};

// Whether the driver offers the FAT attribute calls for path (Linux 6.1 does not).
bool OffersAttributeCalls(const std::string& path);

}  // namespace zv::test
