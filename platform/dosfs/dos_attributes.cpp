// Reading and clearing the DOS attribute bits through the FAT ioctls or an attribute word.
#include "platform/dosfs/dos_attributes.h"

#include <cerrno>
#include <cstring>

namespace zv::dosfs {
namespace {

// errno values by which a file system says it has no attributes to offer for the file.
bool MeansNoAttributes(int osError) {
    return osError == ENOTTY || osError == ENOTSUP || osError == EINVAL || osError == ENOSYS ||
           osError == ENODATA;
}

// errno values by which a file system that shows the attributes says it cannot set them at all:
// an SMB client before Linux 5.6 reads the word but refuses every write of it. The mode's write
// bit, set after, still clears read-only there.
bool MeansNoSetting(int osError) {
    return osError == ENOTSUP || osError == ENOSYS;
}

// A failure to read the bits: none offered, or a failure.
FsResult<DosClearing> Unread(int error) {
    return {{DosBits::NotOffered, 0}, MeansNoAttributes(error) ? FsStatus{} : FromErrno(error)};
}

FsResult<DosClearing> ClearFat(int fd, const KernelCalls& kernel) {
    std::uint32_t attributes = 0;
    if (const int error = kernel.GetFatAttributes(fd, attributes); error != 0) {
        return Unread(error);
    }
    const std::uint32_t set = attributes & dos::kClearedByRestamp;
    if (set == 0) {
        return {{DosBits::Unchanged, 0}, {}};
    }
    const int error = kernel.SetFatAttributes(fd, attributes & ~dos::kClearedByRestamp);
    if (error != 0) {
        return {{DosBits::Unchanged, 0}, FromErrno(error)};
    }
    return {{DosBits::Cleared, set}, {}};
}

std::uint32_t FromBigEndian(const XattrWord& bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

XattrWord ToBigEndian(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
            static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
}

std::uint32_t FromMachineOrder(const XattrWord& bytes) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data(), sizeof word);
    return word;
}

XattrWord ToMachineOrder(std::uint32_t word) {
    XattrWord bytes{};
    std::memcpy(bytes.data(), &word, sizeof word);
    return bytes;
}

struct WordFormat {
    const char* name;
    bool bigEndian;
    // An SMB server takes a word of 0 as "leave the attributes as they are", so a file left with
    // no bit at all is written as normal.
    bool normalForNone;
};

FsResult<DosClearing> ClearWord(int fd, const WordFormat& format, const KernelCalls& kernel) {
    XattrWord bytes{};
    if (const int error = kernel.GetXattrWord(fd, format.name, bytes); error != 0) {
        return Unread(error);
    }
    const std::uint32_t word = format.bigEndian ? FromBigEndian(bytes) : FromMachineOrder(bytes);
    const std::uint32_t set = word & dos::kClearedByRestamp;
    if (set == 0) {
        return {{DosBits::Unchanged, 0}, {}};
    }
    std::uint32_t cleared = word & ~dos::kClearedByRestamp;
    if (cleared == 0 && format.normalForNone) {
        cleared = dos::kNormal;
    }
    const XattrWord written = format.bigEndian ? ToBigEndian(cleared) : ToMachineOrder(cleared);
    const int error = kernel.SetXattrWord(fd, format.name, written);
    if (error == 0) {
        return {{DosBits::Cleared, set}, {}};
    }
    return MeansNoSetting(error) ? FsResult<DosClearing>{{DosBits::NotOffered, 0}, {}}
                                 : FsResult<DosClearing>{{DosBits::Unchanged, 0}, FromErrno(error)};
}

}  // namespace

FsResult<DosClearing> ClearDosAttributes(int fd, FsKind kind, const KernelCalls& kernel) {
    switch (kind) {
        case FsKind::Fat:
        case FsKind::ExFat:
            return ClearFat(fd, kernel);
        case FsKind::Ntfs:
            return ClearWord(fd, {kNtfsAttributeName, true, false}, kernel);
        case FsKind::Smb:
            return ClearWord(fd, {kSmbAttributeName, false, true}, kernel);
        case FsKind::SmbLegacy:
            return ClearWord(fd, {kCifsAttributeName, false, true}, kernel);
        default:
            return {{DosBits::NotOffered, 0}, {}};
    }
}

}  // namespace zv::dosfs
