// Choosing and making the settings folder.
#include "settings/settings_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace zv {
namespace {

constexpr const char kFolderName[] = "zarvelin";
constexpr const char kFileName[] = "ZARVELIN.INI";
constexpr int kMaxLinkHops = 40;  // the kernel's own limit

struct Reached {
    FolderUse use = FolderUse::Refused;
    struct stat info {};
};

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// Follows path through symbolic links while each is this user's or root's, to a directory.
Reached ReachDirectory(std::string path) {
    Reached reached;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (lstat(path.c_str(), &reached.info) != 0) {
            // Only a name that is not there at all is missing; a dangling link is refused.
            reached.use = errno == ENOENT && hop == 0 ? FolderUse::Missing : FolderUse::Refused;
            return reached;
        }
        if (!S_ISLNK(reached.info.st_mode)) {
            reached.use = S_ISDIR(reached.info.st_mode) ? FolderUse::Usable : FolderUse::Refused;
            return reached;
        }
        if (reached.info.st_uid != geteuid() && reached.info.st_uid != 0) {
            return reached;
        }
        std::vector<char> target(PATH_MAX);
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            return reached;
        }
        const std::string next(target.data(), static_cast<std::size_t>(length));
        if (next.starts_with('/')) {
            path = next;
        } else {
            path = Parent(path).append("/").append(next);
        }
    }
    reached.use = FolderUse::Refused;
    return reached;
}

FolderUse CheckOwnFolder(const std::string& folder) {
    const Reached reached = ReachDirectory(folder);
    if (reached.use == FolderUse::Usable && reached.info.st_uid != geteuid()) {
        return FolderUse::Refused;
    }
    return reached.use;
}

// mkdir -p with 0700 for each folder it makes.
bool MakeMissingFolders(const std::string& path) {
    if (path.empty() || ReachDirectory(path).use == FolderUse::Usable) {
        return true;
    }
    const std::string parent = Parent(path);
    if (parent != path && !MakeMissingFolders(parent)) {
        return false;
    }
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string UserHome(std::string_view home) {
    if (home.starts_with('/')) {
        return std::string(home);
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return {};
    }
    return found->pw_dir;
}

std::string EnvText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

SettingsLocation DesktopSettingsLocation(std::string_view configHome, std::string_view home) {
    std::string base;
    if (configHome.starts_with('/')) {
        base = configHome;
    } else {
        const std::string userHome = UserHome(home);
        if (userHome.empty()) {
            return {};
        }
        base = userHome + "/.config";
    }
    while (base.size() > 1 && base.ends_with('/')) {
        base.pop_back();
    }
    SettingsLocation location;
    location.folder = base + '/' + kFolderName;
    location.file = location.folder + '/' + kFileName;
    return location;
}

SettingsLocation DesktopSettingsLocation() {
    return DesktopSettingsLocation(EnvText("XDG_CONFIG_HOME"), EnvText("HOME"));
}

FolderUse CheckSettingsFolder(const SettingsLocation& location) {
    if (location.folder.empty()) {
        return FolderUse::Usable;
    }
    const FolderUse home = ReachDirectory(Parent(location.folder)).use;
    if (home != FolderUse::Usable) {
        return home;
    }
    return CheckOwnFolder(location.folder);
}

bool MakeSettingsFolder(const SettingsLocation& location) {
    switch (CheckSettingsFolder(location)) {
        case FolderUse::Usable:
            return true;
        case FolderUse::Refused:
            return false;
        case FolderUse::Missing:
            break;
    }
    const std::string home = Parent(location.folder);
    if (ReachDirectory(home).use == FolderUse::Missing && !MakeMissingFolders(home)) {
        return false;
    }
    if (mkdir(location.folder.c_str(), 0700) == 0) {
        // Exactly 0700, whatever the umask leaves.
        chmod(location.folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        return false;
    }
    return CheckSettingsFolder(location) == FolderUse::Usable;
}

}  // namespace zv
