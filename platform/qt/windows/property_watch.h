// Waiting for a property of an X window to change, woken by the server's own notice.
#pragma once

#include <chrono>
#include <cstdint>

struct xcb_connection_t;

namespace zv::qt {

// Watches one property of one window on a connection of its own: the application's connection
// has its events read by Qt on a thread of Qt's, so none of them could be waited for here
// without running the event loop. The window must exist on the server when the watch begins.
class PropertyWatch {
  public:
    PropertyWatch(const char* displayName, std::uint32_t window, std::uint32_t property);
    ~PropertyWatch();
    PropertyWatch(const PropertyWatch&) = delete;
    PropertyWatch& operator=(const PropertyWatch&) = delete;

    // Returns once the property has changed (or been deleted) since the watch began or the last
    // return, true; false when the deadline passes first. Without a connection of its own it
    // can only look again a few milliseconds later, and says true then.
    bool AwaitChange(std::chrono::steady_clock::time_point deadline);

  private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_;
    std::uint32_t property_;
};

}  // namespace zv::qt
