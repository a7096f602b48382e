// The lookup of a profile file or its folder, one name at a time, with the links it may follow
// judged on the way.
#include "platform/profile/file_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace zv {
namespace {

// As many links as the kernel follows in one lookup.
constexpr int kMaxLinkHops = 40;

// What a walk is after: a file's directory and name, or a directory itself, made where missing.
enum class Goal { File, Directory, MadeDirectory };

struct Walked {
    LocateFault fault = LocateFault::Unreachable;
    UniqueFd directory;
    std::string name;
    bool missing = false;
};

bool IsTrustedLink(const struct stat& link) {
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

UniqueFd OpenRoot(bool absolute) {
    return UniqueFd(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd OpenName(int directory, const std::string& name) {
    return UniqueFd(::openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// Makes name 0700 exactly, whatever the umask leaves; whatever stands there then, when another
// process made it first.
UniqueFd MakeName(int directory, const std::string& name) {
    if (::mkdirat(directory, name.c_str(), 0700) != 0) {
        return errno == EEXIST ? OpenName(directory, name) : UniqueFd();
    }
    UniqueFd made(
        ::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.valid() && ::fchmod(made.get(), 0700) != 0) {
        made.Reset();
    }
    return made;
}

Walked Walk(const std::string& path, Goal goal) {
    Walked out;
    if (path.empty()) {
        return out;
    }
    UniqueFd directory = OpenRoot(path.front() == '/');
    std::string rest = path;
    // The end of rest that is still the caller's path; what stands before it came from links.
    std::size_t ownTail = path.size();
    int hops = 0;
    while (directory.valid()) {
        const std::size_t start = rest.find_first_not_of('/');
        if (start == std::string::npos) {
            if (goal == Goal::File) {
                return out;  // the path names a directory, not a file
            }
            break;
        }
        const bool fromLink = start < rest.size() - ownTail;
        const std::size_t end = rest.find('/', start);
        const bool last = end == std::string::npos;
        const std::string name = rest.substr(start, last ? std::string::npos : end - start);
        rest = last ? std::string() : rest.substr(end);
        ownTail = std::min(ownTail, rest.size());
        if (name == "." || name == "..") {
            if (last && goal == Goal::File) {
                return out;
            }
            if (name == "..") {
                directory.Reset(::openat(directory.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            }
            continue;
        }
        UniqueFd at = OpenName(directory.get(), name);
        if (!at.valid() && errno == ENOENT && goal == Goal::MadeDirectory && !fromLink) {
            at = MakeName(directory.get(), name);
        }
        struct stat st {};
        if (!at.valid() || ::fstat(at.get(), &st) != 0) {
            if (errno != ENOENT) {
                return out;
            }
            if (last && goal == Goal::File) {
                out.name = name;  // a file the save creates
                break;
            }
            if (goal == Goal::Directory && !fromLink) {
                out.fault = LocateFault::None;
                out.missing = true;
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
        if (last && goal == Goal::File) {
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

}  // namespace

FileLocation LocateFile(const std::string& path) {
    Walked walked = Walk(path, Goal::File);
    FileLocation out;
    out.fault = walked.fault;
    out.directory = std::move(walked.directory);
    out.name = std::move(walked.name);
    return out;
}

DirectoryLocation LocateDirectory(const std::string& path, MissingDirectories missing) {
    Walked walked =
        Walk(path, missing == MissingDirectories::Make ? Goal::MadeDirectory : Goal::Directory);
    DirectoryLocation out;
    out.fault = walked.fault;
    out.directory = std::move(walked.directory);
    out.missing = walked.missing;
    return out;
}

}  // namespace zv
