// Where a profile file is reached: its directory held open and its own name in that directory.
#pragma once

#include <string>

#include "platform/profile/unique_fd.h"

namespace zv {

enum class LocateFault {
    None,
    ForeignLink,  // a link of another user's on the way
    LinkLoop,     // more links than the kernel follows in one lookup
    Unreachable,  // a missing or unreadable directory, a link that cannot be read, no file name
};

struct FileLocation {
    LocateFault fault = LocateFault::Unreachable;
    UniqueFd directory;  // an O_PATH handle; every later access goes through it
    std::string name;    // one name in it, never "." or ".."; the file there may be missing
};

// Walks path one name at a time. A symbolic link, in the middle or at the end, is followed only
// when it is this user's own or root's, as the kernel's protected_symlinks rule follows links in
// a sticky directory, here on every directory: another user's link could otherwise send a save
// into any file this user may write. The last name is not a link when it is returned; a link of
// the user's own to a file not there yet leads to where that file is to be made.
FileLocation LocateFile(const std::string& path);

enum class MissingDirectories { Leave, Make };

struct DirectoryLocation {
    LocateFault fault = LocateFault::Unreachable;
    UniqueFd directory;    // a handle of the directory itself; invalid while missing
    bool missing = false;  // with no fault: it, or a directory on the way, is not there yet
};

// Walks to a directory by the same rule. Only a name that is not there at all counts as missing
// and is made (0700, whatever the umask) when asked; as mkdir would, none is made at the far end
// of a link, so a link that leads nowhere is unreachable.
DirectoryLocation LocateDirectory(const std::string& path, MissingDirectories missing);

}  // namespace zv
