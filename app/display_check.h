// Whether the program has a display to open, asked before Qt, which aborts without one.
#pragma once

#include <string>

namespace zv::app {

// Empty when a display can be opened; otherwise one line saying why not.
std::string MissingDisplayReason();

}  // namespace zv::app
