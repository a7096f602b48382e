// Which display the program opens, decided before Qt, which aborts without one.
#pragma once

#include <string>

namespace zv::app {

struct DisplayChoice {
    std::string platform;  // the Qt platform to ask for; empty keeps the user's choice
    std::string missing;   // empty when a display can be opened; otherwise one line saying why
};

// What the command line asks of Qt: its -platform and -display, empty when not given.
struct DisplayRequest {
    std::string platform;
    std::string display;
};

// A Wayland session with an X server beside it (XWayland) runs through X, where the program can
// place its windows; a platform the user names (-platform, QT_QPA_PLATFORM) is always respected.
DisplayChoice ChooseDisplay(const DisplayRequest& request);

}  // namespace zv::app
