// The per-user directory that holds the atoms and the running-copy socket.
#pragma once

#include <filesystem>
#include <string>

namespace zv::qt {

enum class DirectoryRefusal {
    None,
    CannotCreate,
    CannotOpen,
    NotADirectory,
    SymbolicLink,
    OtherUser,
    OpenToOthers,
};

struct DirectoryCheck {
    std::filesystem::path dir;    // the directory to use; empty when refused
    std::filesystem::path tried;  // the directory looked at
    DirectoryRefusal refusal = DirectoryRefusal::None;
};

// Creates dir 0700 when missing, then accepts it only when it is a real directory (no symlink),
// owned by this user and closed to group and others.
DirectoryCheck CheckPrivateDirectory(const std::filesystem::path& dir);

// $XDG_RUNTIME_DIR/zarvelin when that variable names an absolute path, else /tmp/zarvelin-<uid>,
// checked as above.
DirectoryCheck CheckRuntimeDirectory();

// One line for standard error on a refused directory: that the running-copy guard is off,
// which directory and why. Empty when nothing was refused.
std::string GuardOffLine(const DirectoryCheck& check);

// The accepted directory alone, empty when refused.
inline std::filesystem::path PrivateDirectory(const std::filesystem::path& dir) {
    return CheckPrivateDirectory(dir).dir;
}
inline std::filesystem::path RuntimeDirectory() {
    return CheckRuntimeDirectory().dir;
}

}  // namespace zv::qt
