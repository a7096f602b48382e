// The program's own icon, the one the desktop entry names.
#pragma once

#include <QIcon>

namespace zv::qt {

// The icon at every size it is drawn in, 16 to 256 pixels, each once: what window lists, task
// switchers and dense screens pick from.
QIcon ApplicationIcon();

}  // namespace zv::qt
