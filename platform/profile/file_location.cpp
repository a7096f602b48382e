// The lookup of a profile file, one name at a time, with the links it may follow judged on the way.
#include "platform/profile/file_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace zv {
namespace {

// As many links as the kernel follows in one lookup.
constexpr int kMaxLinkHops = 40;

bool IsTrustedLink(const struct stat& link) {
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

UniqueFd OpenRoot(bool absolute) {
    return UniqueFd(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

FileLocation LocateFile(const std::string& path) {
    FileLocation out;
    if (path.empty()) {
        return out;
    }
    UniqueFd directory = OpenRoot(path.front() == '/');
    std::string rest = path;
    int hops = 0;
    while (directory.valid()) {
        const std::size_t start = rest.find_first_not_of('/');
        if (start == std::string::npos) {
            return out;  // the path names a directory, not a file
        }
        const std::size_t end = rest.find('/', start);
        const bool last = end == std::string::npos;
        const std::string name = rest.substr(start, last ? std::string::npos : end - start);
        rest = last ? std::string() : rest.substr(end);
        if (name == "." || name == "..") {
            if (last) {
                return out;
            }
            if (name == "..") {
                directory.Reset(::openat(directory.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            }
            continue;
        }
        UniqueFd at(::openat(directory.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!at.valid() || ::fstat(at.get(), &st) != 0) {
            if (last && errno == ENOENT) {
                out.name = name;  // a file the save creates
                break;
            }
            return out;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!IsTrustedLink(st)) {
                out.fault = LocateFault::ForeignLink;
                return out;
            }
            if (++hops > kMaxLinkHops) {
                out.fault = LocateFault::LinkLoop;
                return out;
            }
            // Read through the handle, so the link judged is the link followed.
            char target[PATH_MAX];
            const ssize_t n = ::readlinkat(at.get(), "", target, sizeof target);
            if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) {
                return out;
            }
            if (target[0] == '/') {
                directory = OpenRoot(true);
            }
            rest.insert(0, target, static_cast<std::size_t>(n));
            continue;
        }
        if (last) {
            out.name = name;
            break;
        }
        if (!S_ISDIR(st.st_mode)) {
            return out;
        }
        directory = std::move(at);
    }
    if (!directory.valid()) {
        return out;
    }
    out.fault = LocateFault::None;
    out.directory = std::move(directory);
    return out;
}

}  // namespace zv
