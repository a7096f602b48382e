// Which kind of file system holds a file: where its DOS attributes are kept, if anywhere, and how
// finely it keeps a stamp. Decided once per listed directory and once per single file.
#pragma once

#include <sys/types.h>
#include <time.h>

#include "platform/dosfs/kernel_calls.h"

namespace zv::dosfs {

enum class FsKind {
    Unknown,    // not decided yet
    Plain,      // no DOS attributes; read-only is the owner's write bit alone
    Fat,        // vfat: the FAT ioctls; stamps in two seconds of local time
    ExFat,      // the FAT ioctls, where the driver offers them; stamps in 10 ms
    Ntfs,       // ntfs3 or ntfs-3g: system.ntfs_attrib_be; stamps in 100 ns
    Smb,        // the kernel's SMB client: user.smb3.dosattrib
    SmbLegacy,  // an SMB client that knows only user.cifs.dosattrib
};

// The file system of a listed directory, handed to the opening of each file found in it. A file
// on another device, or any file when the kind is Unknown, has its own decided when first needed.
struct FileSystem {
    dev_t device = 0;
    FsKind kind = FsKind::Unknown;
    // The user the listing was made as, so that its files need not ask; kUnknownUser asks.
    uid_t user = kUnknownUser;

    static constexpr uid_t kUnknownUser = static_cast<uid_t>(-1);
};

// The kind of the file system holding the open file or directory fd: by its type, and for FUSE,
// NTFS and SMB by whether it answers for the attribute word. Plain when nothing can be learnt.
FsKind FsKindOf(int fd, const KernelCalls& kernel = SystemKernelCalls());
// The kind and device of the open directory dirFd; Unknown when it cannot be read.
FileSystem FileSystemOf(int dirFd, const KernelCalls& kernel = SystemKernelCalls());

// Whether read is what a file system of kind keeps of the written instant: the instant itself or
// the instant cut to the unit the file system keeps (FAT, exFAT, NTFS); where the unit is not
// known, anything, the stamp words being compared besides.
bool KeepsWrittenTime(FsKind kind, const timespec& written, const timespec& read);

}  // namespace zv::dosfs
