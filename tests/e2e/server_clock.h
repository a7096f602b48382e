// The X server's time for the test tools, whose requests stand for a person's actions and carry
// the time of them.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Reads the time off property changes on a window of the tool's own, which nobody else knows
// (a target may watch the tool's other windows).
class ServerClock {
  public:
    explicit ServerClock(Display* display)
        : display_(display),
          window_(
              XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0)),
          stamp_(XInternAtom(display, "ZV_SERVER_TIME", False)) {
        XSelectInput(display, window_, PropertyChangeMask);
    }
    ~ServerClock() { XDestroyWindow(display_, window_); }
    ServerClock(const ServerClock&) = delete;
    ServerClock& operator=(const ServerClock&) = delete;

    Time Now() {
        XChangeProperty(display_, window_, stamp_, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event{};
        XWindowEvent(display_, window_, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

  private:
    Display* display_;
    Window window_;
    Atom stamp_;
};
