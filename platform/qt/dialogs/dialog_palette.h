// The system colours every dialog draws with, whatever the desktop's theme.
#pragma once

#include <QPalette>

namespace zv::qt {

// The classic scheme the dialogs were drawn for: grey faces, black text, white edits, navy
// selection. Set on each dialog window, so its controls take none of the theme's colours
// (the colour table then chooses each text's colour); the program's other windows (message
// boxes, the file dialog, help) keep the theme's palette, which is legible in itself.
QPalette DialogPalette();

}  // namespace zv::qt
