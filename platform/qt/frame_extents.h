// The frame that the X window manager will draw around a window, asked before it is mapped.
#pragma once

#include <QMargins>
#include <optional>

class QWidget;

namespace zv::qt {

// The window manager's estimate of the frame (caption and borders) that window will get once it
// is mapped; nothing when no X window manager answers within a short, bounded wait.
std::optional<QMargins> ExpectedFrameMargins(QWidget* window);

}  // namespace zv::qt
