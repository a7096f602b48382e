// What a replacement takes over from the file it replaces: owner, group, permission bits, ACL.
#pragma once

#include "platform/profile/file_read.h"

namespace zv {

enum class TakeOverResult {
    Done,
    OwnerWouldLoseRead,  // the owner could read the old file and could not read the new one
    NotCopied,           // the permission bits or the ACL could not be set
};

// Root keeps the owner and the group; any other saver keeps the group where it belongs to it
// and becomes the owner. The permission bits follow, then the POSIX ACL where the file had one.
// When the owner changes, the old owner must still be able to read the new file through its
// group or other bits, as far as the user database tells; otherwise it is not to replace the old.
TakeOverResult TakeOver(int replacement, const FileText& old);

}  // namespace zv
