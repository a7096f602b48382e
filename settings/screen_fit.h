// Where a window placed from the settings file may stand: the file's numbers are untrusted.
#pragma once

#include <vector>

#include "platform/dialog.h"

namespace zv {

struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The placement wanted, made to fit: no larger than the screen it is shown on (the current
// size, the template's, stands even on a smaller screen), and where it would lie off every
// screen, at the current corner, as if no position had been saved. Without a known screen the
// window stays as it is.
WindowPlacement FitToScreens(WindowPlacement wanted, const Rect& current,
                             const std::vector<Rect>& screens);

}  // namespace zv
