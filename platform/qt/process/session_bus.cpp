// The session bus the process's D-Bus clients look for, settled before Qt starts any of them.
#include "platform/qt/process/session_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zv::qt {
namespace {

// What libdbus and GDBus take when no address is given: a socket of the user's own there.
bool UserBusExists() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0') {
        return false;
    }
    const std::string path = std::string(runtime) + "/bus";
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

}  // namespace

bool KeepSessionBusFromAutolaunching() {
    const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if ((given != nullptr && given[0] != '\0') || UserBusExists()) {
        return false;
    }
    return ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1) == 0;
}

}  // namespace zv::qt
