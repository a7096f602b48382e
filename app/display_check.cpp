// Which display the program opens, decided before Qt, which aborts without one.
#include "app/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zv::app {
namespace {

std::string_view Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// Empty when the X display (Qt's -display, else DISPLAY) can be opened.
std::string XDisplayProblem(const std::string& asked) {
    const std::string name = asked.empty() ? std::string(Env("DISPLAY")) : asked;
    if (name.empty()) {
        return "no display: DISPLAY is unset";
    }
    // A bare connection says as much as Xlib's would (server, authorisation) at a fraction of
    // its cost: Xlib also asks the server for its extensions and resources before it answers.
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened ? std::string() : "cannot open the display " + name;
}

bool SocketAnswers(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool answered =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answered;
}

// Empty when a compositor answers on the socket WAYLAND_DISPLAY names, as the client library
// finds it; a socket handed over in WAYLAND_SOCKET is taken on trust.
std::string WaylandProblem() {
    if (!Env("WAYLAND_SOCKET").empty()) {
        return {};
    }
    const std::string name(Env("WAYLAND_DISPLAY").empty() ? "wayland-0" : Env("WAYLAND_DISPLAY"));
    std::string path = name;
    if (!name.starts_with('/')) {
        if (Env("XDG_RUNTIME_DIR").empty()) {
            return "cannot reach the Wayland display " + name + ": XDG_RUNTIME_DIR is unset";
        }
        path = std::string(Env("XDG_RUNTIME_DIR")) + '/' + name;
    }
    return SocketAnswers(path) ? std::string() : "cannot connect to the Wayland display " + name;
}

// The platform plugins Qt would try, in order (QT_QPA_PLATFORM may list several, split by ';'),
// and why none of them has a display; empty when one has, or is not one that needs a display.
std::string PlatformProblem(std::string_view asked, const DisplayRequest& request) {
    std::string first;
    while (true) {
        const std::size_t split = asked.find(';');
        const std::string_view entry = asked.substr(0, split);
        const std::string_view plugin = entry.substr(0, entry.find(':'));
        std::string problem;
        if (plugin == "xcb") {
            problem = XDisplayProblem(request.display);
        } else if (plugin.starts_with("wayland")) {
            problem = WaylandProblem();
        }
        if (problem.empty()) {
            return {};
        }
        if (first.empty()) {
            first = problem;
        }
        if (split == std::string_view::npos) {
            return first;
        }
        asked.remove_prefix(split + 1);
    }
}

}  // namespace

DisplayChoice ChooseDisplay(const DisplayRequest& request) {
    const std::string_view asked =
        request.platform.empty() ? Env("QT_QPA_PLATFORM") : std::string_view(request.platform);
    if (!asked.empty()) {
        return {{}, PlatformProblem(asked, request)};
    }
    if (Env("WAYLAND_DISPLAY").empty() || !request.display.empty()) {
        if (Env("DISPLAY").empty() && request.display.empty()) {
            return {{}, "no display: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are all unset"};
        }
        return {"xcb", XDisplayProblem(request.display)};
    }
    if (XDisplayProblem(request.display).empty()) {
        return {"xcb", {}};
    }
    // Only Wayland: natively, where the program cannot place its windows.
    return {"wayland", WaylandProblem()};
}

}  // namespace zv::app
