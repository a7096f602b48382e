// Picks and checks the per-user runtime directory.
#include "platform/qt/process/runtime_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace zv::qt {

std::filesystem::path PrivateDirectory(const std::filesystem::path& dir) {
    if (dir.empty()) {
        return {};
    }
    const bool created = ::mkdir(dir.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) {
        return {};
    }
    // Checking through a descriptor opened without following links leaves no window in which
    // another user could swap the directory for a link between the check and the use.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat info {};
    bool safe = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    if (safe && created) {
        // The umask may have taken owner bits away; a fresh directory is ours to set.
        safe = ::fchmod(fd, 0700) == 0;
    } else if (safe) {
        safe = (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    }
    ::close(fd);
    return safe ? dir : std::filesystem::path{};
}

std::filesystem::path RuntimeDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return PrivateDirectory(std::filesystem::path(runtime) / "zarvelin");
    }
    return PrivateDirectory("/tmp/zarvelin-" + std::to_string(::geteuid()));
}

}  // namespace zv::qt
