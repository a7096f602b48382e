// Making and judging the per-user runtime directory.
#include "platform/profile/private_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zv {
namespace {

// Why a directory that could not be opened without following links was refused.
DirectoryRefusal UnopenableReason(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return DirectoryRefusal::CannotOpen;
    }
    if (S_ISLNK(info.st_mode)) {
        return DirectoryRefusal::SymbolicLink;
    }
    return S_ISDIR(info.st_mode) ? DirectoryRefusal::CannotOpen : DirectoryRefusal::NotADirectory;
}

DirectoryRefusal Judge(int fd, bool created) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return DirectoryRefusal::NotADirectory;
    }
    if (info.st_uid != ::geteuid()) {
        return DirectoryRefusal::OtherUser;
    }
    if (created) {
        // The umask may have taken owner bits away; a fresh directory is ours to set.
        return ::fchmod(fd, 0700) == 0 ? DirectoryRefusal::None : DirectoryRefusal::OpenToOthers;
    }
    return (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 ? DirectoryRefusal::None
                                                     : DirectoryRefusal::OpenToOthers;
}

}  // namespace

OpenedPrivateDirectory OpenPrivateDirectory(const std::string& path) {
    OpenedPrivateDirectory out;
    if (path.empty()) {
        return out;
    }
    const bool created = ::mkdir(path.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) {
        return out;
    }
    // Judged through a descriptor opened without following links, so another user cannot swap
    // the directory for a link between the check and the use.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        out.refusal = UnopenableReason(path);
        return out;
    }
    out.refusal = Judge(fd.get(), created);
    if (out.refusal == DirectoryRefusal::None) {
        out.directory = std::move(fd);
    }
    return out;
}

std::string RuntimeDirectoryPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        std::string path = runtime;
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        return path == "/" ? "/zarvelin" : path + "/zarvelin";
    }
    return "/tmp/zarvelin-" + std::to_string(::geteuid());
}

}  // namespace zv
