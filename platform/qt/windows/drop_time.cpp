// The time of XDND drops, read off the X events before Qt handles them.
#include "platform/qt/windows/drop_time.h"
#include "platform/qt/windows/x11_display.h"

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QWidget>

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xlib.h>

namespace zv::qt {

DropTimeWatch::DropTimeWatch(const QWidget& window) : window_(window) {
    Display* display = ApplicationDisplay();
    if (display == nullptr || QCoreApplication::instance() == nullptr) {
        return;
    }
    dropAtom_ = static_cast<std::uint32_t>(XInternAtom(display, "XdndDrop", False));
    QCoreApplication::instance()->installNativeEventFilter(this);
}

DropTimeWatch::~DropTimeWatch() {
    if (dropAtom_ != 0 && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool DropTimeWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                      qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t" || message == nullptr) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) {
        return false;
    }
    const auto* drop = static_cast<const xcb_client_message_event_t*>(message);
    const WId window = window_.internalWinId();
    // data32[2] is the drop's time; a source that gives none leaves it 0, and then an earlier
    // drop's time is not this one's either.
    if (drop->type == dropAtom_ && drop->format == 32 && window != 0 && drop->window == window) {
        const std::uint32_t time = drop->data.data32[2];
        latest_ = time != 0 ? std::optional<unsigned long>(time) : std::nullopt;
    }
    return false;  // Qt handles the drop itself
}

}  // namespace zv::qt
