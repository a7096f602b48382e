// Making and mounting the test volume, and reading and writing its root directory's entries in
// the image.
#include "tests/fat/exfat_volume.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "tests/support/run_tool.h"

namespace zv::test {
namespace {

// A file takes a run of 32-byte entries, told apart by their first byte: one file entry, one
// stream entry, then the name entries.
constexpr std::uint8_t kFileEntry = 0x85;
constexpr std::uint8_t kStreamEntry = 0xC0;
constexpr std::uint8_t kNameEntry = 0xC1;
constexpr std::size_t kEntrySize = 32;

// Goes from the highest byte down, so the bytes 34 12 give 0x1234. The result holds four bytes at
// most, and at() throws when a field lies past the end of the image.
std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
    }
    return value;
}

// Writes the low bytes of value first and drops whatever does not fit in size bytes.
void PutLe(std::string& bytes, std::size_t at, int size, std::uint32_t value) {
    for (int i = 0; i < size; ++i) {
        bytes.at(at + i) = static_cast<char>(value >> (8 * i));
    }
}

// A file's entry set in the root directory: where each of its entries lies in the image.
struct EntrySet {
    // Kept one by one, since a set may cross from one cluster of the directory into another that
    // does not follow it in the image.
    std::vector<std::size_t> offsets;  // the file entry first
    ExFatEntry entry;
};

// The root directory's file entry sets by name, from the boot sector, the FAT chain of the root
// directory and its entries. Names are taken as ASCII, as the tests give them.
std::map<std::string, EntrySet> ReadRoot(const std::string& image) {
    if (image.size() < 512 || image.compare(3, 8, "EXFAT   ") != 0) {
        throw std::runtime_error("not an exFAT image");
    }
    // Bytes 108 and 109 hold powers of two: 9 and 3 give 512-byte sectors and clusters of 8
    // sectors, 4096 bytes.
    const std::size_t sector = std::size_t{1} << Le(image, 108, 1);
    const std::size_t cluster = sector << Le(image, 109, 1);
    const std::size_t fat = Le(image, 80, 4) * sector;
    const std::size_t heap = Le(image, 88, 4) * sector;
    const std::uint32_t clusters = Le(image, 92, 4);
    std::vector<std::size_t> entries;
    std::uint32_t at = Le(image, 96, 4);
    // Clusters are numbered from 2, hence the at - 2 below. The end-of-chain mark lies above the
    // range and ends the walk; the count of clusters walked ends it on a chain that loops.
    for (std::uint32_t walked = 0; at >= 2 && at < clusters + 2 && walked <= clusters; ++walked) {
        const std::size_t start = heap + (at - 2) * cluster;
        for (std::size_t offset = start; offset < start + cluster; offset += kEntrySize) {
            entries.push_back(offset);
        }
        at = Le(image, fat + 4 * std::size_t{at}, 4);
    }
    std::map<std::string, EntrySet> files;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t offset = entries[i];
        const auto type = static_cast<std::uint8_t>(image.at(offset));
        // A zero type marks the end of the directory: no entry after it is in use.
        if (type == 0) {
            break;
        }
        // Volume label, bitmap and up-case table entries are passed over here, as are deleted
        // files, whose type has lost its top bit.
        if (type != kFileEntry) {
            continue;
        }
        const std::uint32_t secondaries = Le(image, offset + 1, 1);
        if (i + secondaries >= entries.size() ||
            static_cast<std::uint8_t>(image.at(entries[i + 1])) != kStreamEntry) {
            throw std::runtime_error("a broken entry set in the root directory");
        }
        EntrySet set;
        const std::uint32_t nameLength = Le(image, entries[i + 1] + 3, 1);
        std::string name;
        // Entry 0 is the file entry and 1 the stream entry, so names start at 2. Each name entry
        // holds 15 two-byte characters from byte 2, of which the low byte is taken: a 20-character
        // name takes 15 from the first and 5 from the second, and nameLength keeps the padding
        // out.
        for (std::uint32_t k = 0; k <= secondaries; ++k) {
            set.offsets.push_back(entries[i + k]);
            if (k >= 2 && static_cast<std::uint8_t>(image.at(entries[i + k])) == kNameEntry) {
                for (std::size_t c = 2; c < kEntrySize && name.size() < nameLength; c += 2) {
                    name += static_cast<char>(image.at(entries[i + k] + c));
                }
            }
        }
        set.entry.attributes = static_cast<std::uint16_t>(Le(image, offset + 4, 2));
        set.entry.modified = Le(image, offset + 12, 4);
        set.entry.modified10ms = static_cast<std::uint8_t>(Le(image, offset + 21, 1));
        set.entry.modifiedOffset = static_cast<std::uint8_t>(Le(image, offset + 23, 1));
        files[name] = set;
        // With the loop's own step this lands on the entry after the set.
        i += secondaries;
    }
    return files;
}

// The set's checksum: every byte of its entries but the checksum's own two.
std::uint16_t SetChecksum(const std::string& image, const std::vector<std::size_t>& offsets) {
    std::uint16_t sum = 0;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        for (std::size_t b = 0; b < kEntrySize; ++b) {
            if (k == 0 && (b == 2 || b == 3)) {
                continue;
            }
            // Rotates the 16-bit sum right by one bit, then adds the byte: a sum of 0x0001 and a
            // byte of 0x85 give 0x8085.
            sum = static_cast<std::uint16_t>(((sum & 1) != 0 ? 0x8000 : 0) + (sum >> 1) +
                                             static_cast<std::uint8_t>(image[offsets[k] + b]));
        }
    }
    return sum;
}

}  // namespace

// The packed word counts seconds in twos, so the odd second goes into the 10 ms field: second 9
// with tenMs 50 is stored as 4 and 150. Ranges are not checked, and the attributes are left for
// the caller to set.
ExFatEntry StampFields(int year, int month, int day, int hour, int minute, int second, int tenMs,
                       std::uint8_t offset) {
    ExFatEntry entry;
    entry.modified =
        (static_cast<std::uint32_t>(year - 1980) << 25) |
        (static_cast<std::uint32_t>(month) << 21) | (static_cast<std::uint32_t>(day) << 16) |
        (static_cast<std::uint32_t>(hour) << 11) | (static_cast<std::uint32_t>(minute) << 5) |
        static_cast<std::uint32_t>(second / 2);
    entry.modified10ms = static_cast<std::uint8_t>((second % 2) * 100 + tenMs);
    entry.modifiedOffset = offset;
    return entry;
}

// Reverses StampFields and takes the zone off, giving UTC.
timespec EntryInstant(const ExFatEntry& entry) {
    const std::uint32_t word = entry.modified;
    const time_t local = Utc(static_cast<int>(word >> 25) + 1980, static_cast<int>(word >> 21) & 15,
                             static_cast<int>(word >> 16) & 31, static_cast<int>(word >> 11) & 31,
                             static_cast<int>(word >> 5) & 63, static_cast<int>(word & 31) * 2);
    long quarters = 0;
    // The top bit says that the offset is valid; without it the stamp is read as UTC. The other
    // seven bits are a signed count of quarter hours: 0x84 is 4, an hour taken off, and 0xF0 is
    // 112 - 128 = -16, four hours added.
    if ((entry.modifiedOffset & 0x80) != 0) {
        quarters = entry.modifiedOffset & 0x7f;
        if (quarters >= 64) {
            quarters -= 128;
        }
    }
    // A 10 ms field of 150 gives one more second and 500,000,000 ns.
    return {local + entry.modified10ms / 100 - quarters * 15 * 60,
            (entry.modified10ms % 100) * 10'000'000L};
}

// An empty result means that the volume can be made; otherwise it is the reason the tests give for
// skipping.
std::string ExFatVolume::Unavailable() {
    if (std::string reason = FileSystemUnavailable("exfat"); !reason.empty()) {
        return reason;
    }
    for (const char* tool : {"mkfs.exfat", "mount"}) {
        if (!FindTool(tool)) {
            return std::string(tool) + " is not installed (make deps installs it)";
        }
    }
    return {};
}

ExFatVolume::ExFatVolume() : image_(dir_ / "image"), root_(dir_ / "volume") {
    ::chmod(dir_.path().c_str(), 0755);
    if (::mkdir(root_.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make the mount point");
    }
    MakeFileSystemImage(image_, off_t{16} << 20, {"mkfs.exfat"});
    mount_.emplace("exfat", image_, root_, "");
}

// Has the driver read the image afresh, so that a mode it showed without storing it in the entry
// does not survive. If the new mount throws, mount_ stays empty.
void ExFatVolume::Remount(const std::string& options) {
    mount_.reset();
    mount_.emplace("exfat", image_, root_, options);
}

// The image is read behind the driver's back, so its pending writes are synced into it first.
std::map<std::string, ExFatEntry> ExFatVolume::Entries() const {
    if (mount_) {
        mount_->Sync();
    }
    std::map<std::string, ExFatEntry> entries;
    for (const auto& [name, set] : ReadRoot(ImageBytes(image_))) {
        entries[name] = set.entry;
    }
    return entries;
}

// Unmounts before reading the image, so that the driver neither holds back changes nor writes over
// these. Each name must already be in the root directory; when one is not, this throws before
// anything is written and leaves the volume unmounted.
void ExFatVolume::WriteEntries(const std::map<std::string, ExFatEntry>& entries) {
    mount_.reset();
    std::string image = ImageBytes(image_);
    const auto files = ReadRoot(image);
    std::vector<std::size_t> changed;
    for (const auto& [name, entry] : entries) {
        const auto found = files.find(name);
        if (found == files.end()) {
            throw std::runtime_error("no entry for " + name);
        }
        const std::vector<std::size_t>& offsets = found->second.offsets;
        const std::size_t at = offsets.front();
        PutLe(image, at + 4, 2, entry.attributes);
        PutLe(image, at + 12, 4, entry.modified);
        PutLe(image, at + 21, 1, entry.modified10ms);
        PutLe(image, at + 23, 1, entry.modifiedOffset);
        // Comes last, since the sum covers the four fields just put.
        PutLe(image, at + 2, 2, SetChecksum(image, offsets));
        changed.insert(changed.end(), offsets.begin(), offsets.end());
    }
    // Only the sets' entries are written.
    const int fd = ::open(image_.c_str(), O_WRONLY | O_CLOEXEC);
    bool written = fd >= 0;
    // Stops at the first failed or short write; entries written before it stay in the image.
    for (std::size_t i = 0; written && i < changed.size(); ++i) {
        written = ::pwrite(fd, image.data() + changed[i], kEntrySize,
                           static_cast<off_t>(changed[i])) == static_cast<ssize_t>(kEntrySize);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written) {
        throw std::runtime_error("cannot write the entries into " + image_);
    }
    // Mounts without options, whatever the mount before had.
    mount_.emplace("exfat", image_, root_, "");
}

// Probes by reading the attributes, which changes nothing. A file that cannot be opened counts as
// no calls offered.
bool OffersAttributeCalls(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::uint32_t attributes = 0;
    const bool offered = fd >= 0 && ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return offered;
}

}  // namespace zv::test
