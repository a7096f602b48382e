// Replacing a small file atomically beside itself, keeping what the old one had.
#pragma once

#include <sys/types.h>

#include <string_view>

#include "platform/profile/file_location.h"
#include "platform/profile/file_read.h"

namespace zv {

enum class SaveResult {
    Saved,
    ForeignLink,         // another user's link leads to the file, which is left as it is
    Unreadable,          // no such directory, a loop, not a regular file, too large, unreadable
    ReadOnly,            // this user may not write the file
    Busy,                // another copy of this user's kept the lock beyond the wait
    OwnerWouldLoseRead,  // the replacement would be a file its owner cannot read
    NotWritten,          // the temporary file could not be made, filled, given the ACL or renamed
    TextRefused,         // a write would have broken a line; the others landed
    TooLarge,            // the replacement would be above kMaxProfileBytes, which no read takes
};

// Who may read a file that a save creates; an existing file keeps its own bits.
enum class NewFileAccess {
    AsUmaskLeaves,  // 0666 less the umask, as other programs make a file there
    OwnerOnly,      // 0600 whatever the umask
};

// Whether this user may change the existing file there, whose permission bits are mode. A file
// without any write bit counts as read-only even for a user whom the system lets write anywhere.
bool MayRewrite(const FileLocation& at, mode_t mode);

// Writes text to a marked temporary file beside the file at, flushes it, gives it what the old
// file had (old, when its read was Ok) and renames it over the name. A new file gets the bits
// that access says. With sweep, temporary files that a killed save left there are removed first.
// A text above kMaxProfileBytes is not written at all.
SaveResult ReplaceFile(const FileLocation& at, std::string_view text, const FileText& old,
                       bool sweep, NewFileAccess access);

}  // namespace zv
