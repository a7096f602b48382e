// The window manager's liveness ping, as the test tools send it and recognise the answer.
#pragma once

#include <X11/Xlib.h>

class NetWmPing {
  public:
    explicit NetWmPing(Display* display)
        : display_(display),
          protocols_(XInternAtom(display, "WM_PROTOCOLS", False)),
          ping_(XInternAtom(display, "_NET_WM_PING", False)) {
        // Qt answers to the root with the structure mask, where a window manager listens.
        XSelectInput(display, DefaultRootWindow(display),
                     StructureNotifyMask | SubstructureNotifyMask);
    }

    void Send(Window window, long stamp) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping_);
        event.xclient.data.l[1] = stamp;
        event.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    bool IsAnswer(const XEvent& event, long stamp) const {
        return event.type == ClientMessage && event.xclient.message_type == protocols_ &&
               static_cast<Atom>(event.xclient.data.l[0]) == ping_ &&
               event.xclient.data.l[1] == stamp;
    }

  private:
    Display* display_;
    Atom protocols_;
    Atom ping_;
};
