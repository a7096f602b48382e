// Read-only, hidden, system and archive where a file system keeps them as DOS attributes: the FAT
// ioctls on vfat and exFAT, an attribute word in an extended attribute on NTFS and SMB shares.
#pragma once

#include <cstdint>

#include "platform/dosfs/fs_kind.h"
#include "platform/dosfs/fs_result.h"
#include "platform/dosfs/kernel_calls.h"

namespace zv::dosfs {

// The attribute bits, the same on FAT, NTFS and SMB.
namespace dos {
inline constexpr std::uint32_t kReadOnly = 0x01;
inline constexpr std::uint32_t kHidden = 0x02;
inline constexpr std::uint32_t kSystem = 0x04;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kNormal = 0x80;  // NTFS and SMB: no other bit set
inline constexpr std::uint32_t kClearedByRestamp = kReadOnly | kHidden | kSystem | kArchive;
}  // namespace dos

// Big-endian, as both NTFS drivers offer it.
inline constexpr const char* kNtfsAttributeName = "system.ntfs_attrib_be";
// In the machine's byte order, as the kernel's SMB client offers it.
inline constexpr const char* kSmbAttributeName = "user.smb3.dosattrib";
inline constexpr const char* kCifsAttributeName = "user.cifs.dosattrib";

// What clearing the four bits came to.
enum class DosBits {
    NotOffered,  // the file system offers no attributes for the file, or no way to set them
    Unchanged,   // none of the four was set
    Cleared,
};

struct DosClearing {
    DosBits outcome = DosBits::NotOffered;
    std::uint32_t bits = 0;  // the bits written off, 0 unless Cleared
};

// Clears the four bits of the open file fd on a file system of kind, leaving every other bit as
// it was, and writes only when one of the four is set. A file system that turns out to offer
// nothing for the file, or no way to set the bits, leaves it as it is; any other failure to clear
// what is set is a failure.
FsResult<DosClearing> ClearDosAttributes(int fd, FsKind kind, const KernelCalls& kernel);

}  // namespace zv::dosfs
