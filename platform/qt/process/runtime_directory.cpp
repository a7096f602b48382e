// Picks and checks the per-user runtime directory.
#include "platform/qt/process/runtime_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zv::qt {
namespace {

// Why a directory that could not be opened without following links was refused.
DirectoryRefusal UnopenableReason(const std::filesystem::path& dir) {
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) {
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

const char* Describe(DirectoryRefusal refusal) {
    switch (refusal) {
        case DirectoryRefusal::None:
            break;
        case DirectoryRefusal::CannotCreate:
            return "cannot be created";
        case DirectoryRefusal::CannotOpen:
            return "cannot be opened";
        case DirectoryRefusal::NotADirectory:
            return "is not a directory";
        case DirectoryRefusal::SymbolicLink:
            return "is a symbolic link";
        case DirectoryRefusal::OtherUser:
            return "belongs to another user";
        case DirectoryRefusal::OpenToOthers:
            return "is open to other users";
    }
    return "";
}

}  // namespace

DirectoryCheck CheckPrivateDirectory(const std::filesystem::path& dir) {
    DirectoryCheck check{{}, dir, DirectoryRefusal::CannotCreate};
    if (dir.empty()) {
        return check;
    }
    const bool created = ::mkdir(dir.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) {
        return check;
    }
    // Checking through a descriptor opened without following links leaves no window in which
    // another user could swap the directory for a link between the check and the use.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        check.refusal = UnopenableReason(dir);
        return check;
    }
    check.refusal = Judge(fd, created);
    ::close(fd);
    if (check.refusal == DirectoryRefusal::None) {
        check.dir = dir;
    }
    return check;
}

DirectoryCheck CheckRuntimeDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return CheckPrivateDirectory(std::filesystem::path(runtime) / "zarvelin");
    }
    return CheckPrivateDirectory("/tmp/zarvelin-" + std::to_string(::geteuid()));
}

std::string GuardOffLine(const DirectoryCheck& check) {
    if (check.refusal == DirectoryRefusal::None) {
        return {};
    }
    return "zarvelin: no guard against a second running copy: the runtime directory " +
           check.tried.string() + " " + Describe(check.refusal);
}

}  // namespace zv::qt
