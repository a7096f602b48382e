// The place a window is mapped at under a manager that honours no other, on X.
#include "platform/qt/windows/map_place.h"

#include <QWidget>
#include <string_view>
#include <vector>

#include "platform/qt/windows/x11_display.h"

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zv::qt {
namespace {

constexpr std::string_view kWestonManager = "Weston WM";

// The name the running window manager gives itself on its _NET_SUPPORTING_WM_CHECK window.
bool ManagerNamed(Display* display, std::string_view name) {
    const ::Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const std::vector<unsigned long> supporting =
        ListProperty(display, DefaultRootWindow(display), check, XA_WINDOW, 1);
    if (supporting.size() != 1) {
        return false;
    }
    ::Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const ::Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    bool named = false;
    if (XGetWindowProperty(display, supporting.front(), XInternAtom(display, "_NET_WM_NAME", False),
                           0, 64, False, utf8, &actualType, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && actualType == utf8 && format == 8) {
        named = std::string_view(reinterpret_cast<const char*>(data), count) == name;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return named;
}

}  // namespace

bool ManagerPlacesOnlyAsItMaps() {
    Display* display = ApplicationDisplay();
    return display != nullptr && ManagerNamed(display, kWestonManager);
}

void MapAt(QWidget* window, QPoint frameCorner, const std::function<void()>& map) {
    Display* display = ApplicationDisplay();
    if (display == nullptr || window == nullptr) {
        map();
        return;
    }
    const qreal ratio = window->devicePixelRatioF();
    const auto id = static_cast<::Window>(window->winId());
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = DefaultRootWindow(display);
    event.xconfigure.window = id;
    event.xconfigure.x = qRound(frameCorner.x() * ratio);
    event.xconfigure.y = qRound(frameCorner.y() * ratio);
    event.xconfigure.width = qRound(window->width() * ratio);
    event.xconfigure.height = qRound(window->height() * ratio);
    XGrabServer(display);
    // The manager reads the configures of the root's children.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask, &event);
    map();
    XUngrabServer(display);
    XFlush(display);
}

}  // namespace zv::qt
