// The time of XDND drops, read off the X events before Qt handles them and checked against the
// server's clock.
#include "platform/qt/windows/drop_time.h"
#include "platform/qt/windows/x11_display.h"

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QWidget>

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xlib.h>

namespace zv::qt {
namespace {

// Unsigned subtraction counts modulo 2^32, so both sides are distances from the start and the test
// survives the clock's wrap. From 0xFFFFFF00 to 0x100 the span is 0x200: time 0x10 lies 0x110 in
// and passes, while 0xFFFFFE00 lies 0xFFFFFF00 in and fails. Both ends count as inside.
bool Between(std::uint32_t time, std::uint32_t from, std::uint32_t to) {
    return static_cast<std::uint32_t>(time - from) <= static_cast<std::uint32_t>(to - from);
}

}  // namespace

std::uint32_t FocusTimeForDrop(const DragTimes& drag, std::uint32_t now) {
    // The order is the preference: with entered 1000, now 5000, a drop time of 900000 and a
    // position time of 4200, the drop fails and 4200 is returned.
    for (const std::optional<std::uint32_t>& shown : {drag.drop, drag.position}) {
        if (shown && Between(*shown, drag.entered, now)) {
            return *shown;
        }
    }
    return now;
}

DropTimeWatch::DropTimeWatch(const QWidget& window) : window_(window) {
    Display* display = ApplicationDisplay();
    if (display == nullptr || QCoreApplication::instance() == nullptr) {
        return;
    }
    // False has the server create a missing atom, so the watch also works when it starts before
    // any drag source has run.
    enterAtom_ = static_cast<std::uint32_t>(XInternAtom(display, "XdndEnter", False));
    positionAtom_ = static_cast<std::uint32_t>(XInternAtom(display, "XdndPosition", False));
    leaveAtom_ = static_cast<std::uint32_t>(XInternAtom(display, "XdndLeave", False));
    dropAtom_ = static_cast<std::uint32_t>(XInternAtom(display, "XdndDrop", False));
    QCoreApplication::instance()->installNativeEventFilter(this);
}

DropTimeWatch::~DropTimeWatch() {
    // A nonzero dropAtom_, the last one set, marks that the constructor got as far as installing
    // the filter. The application may already be gone by now.
    if (dropAtom_ != 0 && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

std::optional<std::uint32_t> DropTimeWatch::ServerTime() const {
    const unsigned long now = ServerTimeNow(ApplicationDisplay());
    // CurrentTime is 0 in Xlib, so it stands for no reading here.
    return now != CurrentTime ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(now))
                              : std::nullopt;
}

bool DropTimeWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                      qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t" || message == nullptr) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, as XDND messages are, so it is
    // masked off before the comparison.
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) {
        return false;
    }
    const auto* xdnd = static_cast<const xcb_client_message_event_t*>(message);
    // Unlike winId(), internalWinId() does not create a native window; it gives 0 while there is
    // none.
    const WId window = window_.internalWinId();
    if (xdnd->format != 32 || window == 0 || xdnd->window != window) {
        return false;
    }
    // A time of 0 is a source's way of naming none.
    auto named = [](std::uint32_t time) {
        return time != 0 ? std::optional<std::uint32_t>(time) : std::nullopt;
    };
    if (xdnd->type == enterAtom_) {
        const std::optional<std::uint32_t> entered = ServerTime();
        // Without a server time there is no lower bound to check against, so the drag goes
        // unrecorded and its positions are skipped.
        drag_ = entered ? std::optional<DragTimes>(DragTimes{*entered, {}, {}}) : std::nullopt;
    } else if (xdnd->type == positionAtom_ && drag_) {
        drag_->position = named(xdnd->data.data32[3]);
    } else if (xdnd->type == leaveAtom_) {
        drag_.reset();
    } else if (xdnd->type == dropAtom_) {
        const std::optional<std::uint32_t> now = ServerTime();
        // A drop whose enter went unseen has shown nothing but itself.
        DragTimes drag = drag_ ? *drag_ : DragTimes{now.value_or(0), {}, {}};
        drag.drop = named(xdnd->data.data32[2]);
        // With no enter seen, entered equals now, so a drop time other than now itself yields now.
        // A failed reading also clears the time of an earlier drop.
        latest_ = now ? std::optional<unsigned long>(FocusTimeForDrop(drag, *now)) : std::nullopt;
        drag_.reset();
    }
    return false;  // Qt handles the drag itself
}

}  // namespace zv::qt
