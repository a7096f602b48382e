// A stand-in X window manager for tests on an X display of their own: it lists what it is told to
// in _NET_SUPPORTED, answers frame requests as told, and records the requests for the focus.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zv::test {

xcb_atom_t AtomOf(xcb_connection_t* connection, const char* name);

struct StandInOptions {
    // Each _NET_REQUEST_FRAME_EXTENTS is answered after this long; never when nothing.
    std::optional<std::chrono::milliseconds> answerAfter;
    bool listsFrameRequest = true;
    bool listsActivation = false;  // _NET_ACTIVE_WINDOW
};

struct ActivationRequest {
    xcb_window_t window;
    std::uint32_t source;  // 1 an application, 2 a pager
    xcb_timestamp_t time;
};

class StandInManager {
  public:
    explicit StandInManager(StandInOptions options);
    ~StandInManager();
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

    bool Ready() const { return ready_; }
    int FrameRequests() const { return frameRequests_; }
    std::vector<ActivationRequest> Activations() const;

  private:
    void Serve();

    StandInOptions options_;
    xcb_connection_t* connection_;
    xcb_atom_t request_ = XCB_ATOM_NONE;
    xcb_atom_t extents_ = XCB_ATOM_NONE;
    xcb_atom_t active_ = XCB_ATOM_NONE;
    bool ready_ = false;
    std::atomic<int> frameRequests_ = 0;
    mutable std::mutex mutex_;
    std::vector<ActivationRequest> activations_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

}  // namespace zv::test
