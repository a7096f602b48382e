// Where a window manager that places a window only as it maps it puts the window.
#pragma once

#include <QPoint>
#include <functional>

class QWidget;

namespace zv::qt {

// Weston's X window manager moves no window it has framed, and maps a window where the last
// configure it saw of that window said it stood, taking that for the frame's corner. For a window
// shown again that is the outer corner of its frame, a shadow's width up and left of where it
// stood, so each hide and show walked it further; and a window that asked to be resized before
// it was first mapped was first moved to the manager's own corner.
bool ManagerPlacesOnlyAsItMaps();

// Maps window by map(), telling such a manager the place of the frame's corner (in Qt's pixels)
// as the configure it sees last before the map request. The server is held meanwhile: the
// manager's own answer to an earlier configure request must not come between the two.
void MapAt(QWidget* window, QPoint frameCorner, const std::function<void()>& map);

}  // namespace zv::qt
