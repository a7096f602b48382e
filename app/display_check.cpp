// Which display the program opens, decided before Qt, which aborts without one.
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

// Empty when the X display named by DISPLAY can be opened.
std::string XDisplayProblem() {
    const std::string_view x = Env("DISPLAY");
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

}  // namespace

DisplayChoice ChooseDisplay() {
    const std::string_view asked = Env("QT_QPA_PLATFORM");
    if (!asked.empty()) {
        return {{}, asked.starts_with("xcb") ? XDisplayProblem() : std::string()};
    }
    if (Env("WAYLAND_DISPLAY").empty()) {
        if (Env("DISPLAY").empty()) {
            return {{}, "no display: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are all unset"};
        }
        return {"xcb", XDisplayProblem()};
    }
    // Only Wayland: natively, where the program cannot place its windows.
    return {XDisplayProblem().empty() ? "xcb" : "wayland", {}};
}

}  // namespace zv::app
