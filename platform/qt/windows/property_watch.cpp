// Waiting for a property of an X window to change, on a connection of its own.
#include "platform/qt/windows/property_watch.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace zv::qt {
namespace {

// Where no watch could be set up, the property is looked at again after this long.
constexpr auto kLookAgain = std::chrono::milliseconds(5);

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= left.zero()) {
        return 0;
    }
    // Rounded up, so that a wait never ends just short of the deadline and spins.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

PropertyWatch::PropertyWatch(const char* displayName, std::uint32_t window, std::uint32_t property)
    : window_(window), property_(property) {
    xcb_connection_t* connection = xcb_connect(displayName, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    // Each client chooses its own events on any window; checked, so that the watch stands once
    // the constructor returns.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_generic_error_t* error = xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask));
    if (error != nullptr) {
        std::free(error);
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
}

PropertyWatch::~PropertyWatch() {
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

bool PropertyWatch::AwaitChange(std::chrono::steady_clock::time_point deadline) {
    if (connection_ == nullptr) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kLookAgain, deadline - now));
        return true;
    }
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            const bool changed = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                                 notice->window == window_ && notice->atom == property_;
            std::free(event);
            if (changed) {
                return true;
            }
        }
        if (xcb_connection_has_error(connection_) != 0) {
            return false;
        }
        const int wait = MillisecondsUntil(deadline);
        if (wait == 0) {
            return false;
        }
        pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
        if (::poll(&readable, 1, wait) < 0 && errno != EINTR) {
            return false;
        }
    }
}

}  // namespace zv::qt
