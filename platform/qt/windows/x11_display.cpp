// The application's X display, asked of Qt's native interface.
#include "platform/qt/windows/x11_display.h"

#include <QGuiApplication>

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zv::qt {

// Qt owns the connection returned here, so callers borrow it and must not close it. Without an
// application object there is nothing to ask, and the result is null as well.
Display* ApplicationDisplay() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->display() : nullptr;
}

bool GrabKeyboardOnX() {
    Display* display = ApplicationDisplay();
    return display != nullptr &&
           XGrabKeyboard(display, DefaultRootWindow(display), True, GrabModeAsync, GrabModeAsync,
                         CurrentTime) == GrabSuccess;
}

void UngrabKeyboardOnX() {
    if (Display* display = ApplicationDisplay()) {
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
    }
}

unsigned long FocusedOnX() {
    Display* display = ApplicationDisplay();
    ::Window focus = None;
    int revertTo = 0;
    if (display != nullptr) {
        XGetInputFocus(display, &focus, &revertTo);
    }
    return focus == PointerRoot ? None : focus;
}

unsigned long ServerTimeNow(Display* application) {
    Display* display = XOpenDisplay(DisplayString(application));
    if (display == nullptr) {
        return CurrentTime;
    }
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const ::Window window =
        XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, CopyFromParent,
                      InputOnly, CopyFromParent, CWEventMask, &attributes);
    const ::Atom stamp = XInternAtom(display, "_ZARVELIN_TIME", False);
    XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event{};
    XWindowEvent(display, window, PropertyChangeMask, &event);
    const ::Time now = event.xproperty.time;
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return now;
}

std::vector<unsigned long> ListProperty(Display* display, unsigned long window,
                                        unsigned long property, unsigned long type, long maxItems) {
    ::Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    // maxItems counts 32-bit units, so a longer list is cut off there. A property of another type
    // still returns Success, hence the check of actualType.
    if (XGetWindowProperty(display, window, property, 0, maxItems, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && actualType == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    // Xlib may allocate the buffer even when the type or format is rejected above, so it is freed
    // outside that branch.
    if (data != nullptr) {
        XFree(data);
    }
    return items;
}

}  // namespace zv::qt
