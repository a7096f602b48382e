// Which display the program opens, decided before Qt, which aborts without one.
#pragma once

#include <string>

namespace zv::app {

struct DisplayChoice {
    std::string platform;  // the Qt platform to ask for; empty keeps the user's choice
    std::string missing;   // empty when a display can be opened; otherwise one line saying why
};

// A Wayland session with an X server beside it (XWayland) runs through X, where the program can
// place its windows; a user's QT_QPA_PLATFORM is always respected.
DisplayChoice ChooseDisplay();

}  // namespace zv::app
