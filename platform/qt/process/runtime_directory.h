// The per-user directory that holds the atoms and the running-copy socket.
#pragma once

#include <filesystem>

namespace zv::qt {

// $XDG_RUNTIME_DIR/zarvelin when that variable names an absolute path, else /tmp/zarvelin-<uid>;
// created 0700 when missing. Empty when the directory cannot be made or is not safe to use.
std::filesystem::path RuntimeDirectory();

// Creates dir 0700 when missing, then accepts it only when it is a real directory (no symlink),
// owned by this user and closed to group and others. Empty when refused.
std::filesystem::path PrivateDirectory(const std::filesystem::path& dir);

}  // namespace zv::qt
