// Whether the program has a display to open, asked before Qt, which aborts without one.
#include "app/display_check.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string_view>

namespace zv::app {
namespace {

std::string_view Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// Qt picks X when told to, or when nothing names another platform.
bool QtWillUseX(std::string_view platform) {
    if (!platform.empty()) {
        return platform.starts_with("xcb");
    }
    return Env("WAYLAND_DISPLAY").empty();
}

}  // namespace

std::string MissingDisplayReason() {
    const std::string_view platform = Env("QT_QPA_PLATFORM");
    const std::string_view x = Env("DISPLAY");
    if (platform.empty() && x.empty() && Env("WAYLAND_DISPLAY").empty()) {
        return "no display: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are all unset";
    }
    if (!QtWillUseX(platform)) {
        return {};
    }
    if (x.empty()) {
        return "no display: DISPLAY is unset";
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return "cannot open the display " + std::string(x);
    }
    XCloseDisplay(display);
    return {};
}

}  // namespace zv::app
