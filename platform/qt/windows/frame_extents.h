// The frame that the X window manager draws around a window: asked before it is mapped, and
// measured on X once it is.
#pragma once

#include <QMargins>
#include <QRect>
#include <chrono>
#include <optional>

class QWidget;

namespace zv::qt {

// How long the manager's answer to a frame request is waited for: a manager answers within a
// millisecond or two, so the bound is only reached by one that lists the request and never
// answers. Once one has left a request of this run unanswered, later ones wait the short bound.
inline constexpr std::chrono::milliseconds kFrameAnswerWait{1000};
inline constexpr std::chrono::milliseconds kFrameAnswerWaitAfterSilence{50};

struct FrameEstimate {
    std::optional<QMargins> frame;
    bool unanswered = false;  // the manager lists the request but gave no answer in time
};

// The window manager's estimate of the frame (caption and borders) that window will get once it
// is mapped; nothing when no X window manager answers within answerWait. A captioned window
// never has a frame of zero, so such an answer (given for some hints) counts as none. Where the
// manager takes no such request but tells the frames it draws, and mayProbe says so, a stand-in
// with the window's hints is mapped minimised, out of sight, to read its frame.
FrameEstimate ExpectedFrameMargins(QWidget* window, bool captioned, bool mayProbe,
                                   std::chrono::milliseconds answerWait);

// What the frame of a mapped window is taken to be, from the guess it was placed with and what
// the manager then told: a frame told on the mapped window replaces the guess, a frame of zero
// told for a captioned window does not.
QMargins MeasuredFrame(std::optional<QMargins> told, QMargins guess, bool captioned);

// Whether Qt's own measure of frames holds: everywhere but on X under a window manager that
// leaves _NET_FRAME_EXTENTS unset, where Qt counts the manager's whole outer window as frame.
bool QtMeasuresFrames();
// Whether an X window manager tells the frames it draws (_NET_FRAME_EXTENTS).
bool ManagerTellsFrames();
// Puts an unmapped window's client at topLeft (Qt's pixels) on X itself: a manager that let go of
// a window left it where its frame was, and maps it again wherever it stands on X.
void MoveClientOnX(QWidget* window, QPoint topLeft);
// The frame the manager has told on the window, in Qt's pixels; nothing before it has.
std::optional<QMargins> ToldFrameMargins(QWidget* window);

// Where X has a mapped window: its client area on the root window, and the outermost window the
// manager framed it in (the window itself when it has no frame).
struct XPlacement {
    QRect client;
    QRect frame;
};

// The frame around placed.client as the user sees it. X only tells how far the manager's outer
// window reaches, which may hold an invisible margin (a shadow) as well: a window mapped with its
// frame asked at mappedAt, where the manager placed its visible frame, shows that margin as the
// distance from the outer window's corner to that point. Nothing when the window does not stand
// where it was asked to be, as that distance then tells nothing; the whole outer window when it
// was never asked anywhere.
std::optional<QMargins> VisibleFrameMargins(const XPlacement& placed,
                                            std::optional<QPoint> mappedAt);

// Some window managers move a frame on the screen without moving it on X until the client asks
// for something: a request that changes nothing brings X up to date. Waits at most moveWait for
// the frame to move, then measures, in Qt's pixels, and tells Qt where the window is.
std::optional<XPlacement> MeasureOnX(QWidget* window, std::chrono::milliseconds moveWait);

}  // namespace zv::qt
