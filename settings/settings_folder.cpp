// Choosing and making the settings folder.
#include "settings/settings_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/profile/file_location.h"

namespace zv {
namespace {

// Works out where a desktop start keeps its settings file and judges the folder before it is used.
// DesktopSettingsLocation only builds the paths; LoadSettings later goes through
// CheckSettingsFolder, and SaveSettings through MakeSettingsFolder. Both pass the folder to
// LocateDirectory, one leaving missing directories alone and the other making them, and UseOf
// turns the result into a verdict.
constexpr const char kFolderName[] = "zarvelin";
constexpr const char kFileName[] = "ZARVELIN.INI";

// Whose links lead to the folder is judged on the way, by the profile's own lookup.
FolderUse UseOf(const DirectoryLocation& at) {
    if (at.fault != LocateFault::None) {
        return FolderUse::Refused;
    }
    if (at.missing) {
        return FolderUse::Missing;
    }
    // Examines the directory already opened by the lookup, not its path, so a rename in between
    // cannot change which owner is checked. A failing fstat counts as refused.
    struct stat info {};
    return ::fstat(at.directory.get(), &info) == 0 && info.st_uid == ::geteuid()
               ? FolderUse::Usable
               : FolderUse::Refused;
}

std::string UserHome(std::string_view home) {
    if (home.starts_with('/')) {
        return std::string(home);
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size, hence the fallback.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives a return of 0 with found still null, so both are tested. The
    // strings of the entry lie in buffer, so pw_dir is returned as a copy.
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
    // "/home/u/cfg//" becomes "/home/u/cfg"; the size test keeps a lone "/" from being emptied.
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
    return UseOf(LocateDirectory(location.folder, MissingDirectories::Leave));
}

bool MakeSettingsFolder(const SettingsLocation& location) {
    if (location.folder.empty()) {
        return true;
    }
    // The configuration home above is made too where it is missing.
    return UseOf(LocateDirectory(location.folder, MissingDirectories::Make)) == FolderUse::Usable;
}

}  // namespace zv
