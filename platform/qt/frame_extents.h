// The frame that the X window manager draws around a window: asked before it is mapped, and
// measured on X once it is.
#pragma once

#include <QMargins>
#include <QRect>
#include <chrono>
#include <optional>

class QWidget;

namespace zv::qt {

// The window manager's estimate of the frame (caption and borders) that window will get once it
// is mapped; nothing when no X window manager answers within a short, bounded wait.
std::optional<QMargins> ExpectedFrameMargins(QWidget* window);

// Whether Qt's own measure of frames holds: everywhere but on X under a window manager that
// leaves _NET_FRAME_EXTENTS unset, where Qt counts the manager's whole outer window as frame.
bool QtMeasuresFrames();

// Where X has a mapped window: its client area on the root window, and the outermost window the
// manager framed it in (the window itself when it has no frame).
struct XPlacement {
    QRect client;
    QRect frame;
};

// The frame around placed.client as the user sees it. X only tells how far the manager's outer
// window reaches, which may hold an invisible margin (a shadow) as well: a window mapped with its
// frame asked at mappedAt, where the manager placed its visible frame, shows that margin as the
// distance from the outer window's corner to that point, when it lies within the frame.
QMargins VisibleFrameMargins(const XPlacement& placed, std::optional<QPoint> mappedAt);

// Some window managers move a frame on the screen without moving it on X until the client asks
// for something: a request that changes nothing brings X up to date. Waits at most moveWait for
// the frame to move, then measures, in Qt's pixels, and tells Qt where the window is.
std::optional<XPlacement> MeasureOnX(QWidget* window, std::chrono::milliseconds moveWait);

}  // namespace zv::qt
