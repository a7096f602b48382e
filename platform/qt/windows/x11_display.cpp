// The application's X display, asked of Qt's native interface.
#include "platform/qt/windows/x11_display.h"

#include <QGuiApplication>

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xlib.h>

namespace zv::qt {

Display* ApplicationDisplay() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->display() : nullptr;
}

}  // namespace zv::qt
