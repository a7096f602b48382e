// The directory of this user's alone that holds the program's per-user files: the settings
// lock, the atoms and the running copy's socket.
#pragma once

#include <string>

#include "platform/profile/unique_fd.h"

namespace zv {

enum class DirectoryRefusal {
    None,
    CannotCreate,
    CannotOpen,
    NotADirectory,
    SymbolicLink,
    OtherUser,
    OpenToOthers,
};

struct OpenedPrivateDirectory {
    DirectoryRefusal refusal = DirectoryRefusal::CannotCreate;
    UniqueFd directory;  // opened read-only without following a link; invalid when refused
};

// Makes path 0700 when missing, whatever the umask leaves, then accepts it only when it is a
// real directory (no link), this user's and closed to group and others: no other user may add
// names to it, replace them or look into it.
OpenedPrivateDirectory OpenPrivateDirectory(const std::string& path);

// $XDG_RUNTIME_DIR/zarvelin when that variable names an absolute path, else /tmp/zarvelin-<uid>,
// where another user may have taken the name first; that one is then refused.
std::string RuntimeDirectoryPath();

}  // namespace zv
