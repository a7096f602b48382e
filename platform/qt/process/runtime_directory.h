// The per-user directory that holds the atoms and the running-copy socket.
#pragma once

#include <filesystem>
#include <string>

#include "platform/profile/private_directory.h"

namespace zv::qt {

using zv::DirectoryRefusal;

struct DirectoryCheck {
    std::filesystem::path dir;    // the directory to use; empty when refused
    std::filesystem::path tried;  // the directory looked at
    DirectoryRefusal refusal = DirectoryRefusal::None;
};

// dir made and judged as OpenPrivateDirectory does.
DirectoryCheck CheckPrivateDirectory(const std::filesystem::path& dir);

// The runtime directory the settings lock uses too (RuntimeDirectoryPath), checked as above.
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
