// A top-level window's life on the window system: when it is mapped, how large its frame is,
// where a placement made before mapping goes, minimise and its undo, topmost, hide and show
// keeping its place. Its owner builds the widget and asks this for everything the window
// manager has a say in.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/dialog.h"
#include "platform/qt/windows/window_hints.h"

namespace zv::qt {

struct XPlacement;

// What a run has learnt of the window manager's frames: the frame last learnt on X, kept for
// windows that the manager gives no estimate for, and whether it left a request for one
// unanswered, after which later requests are not waited for as long.
class FrameMemory {
  public:
    virtual ~FrameMemory() = default;
    virtual std::optional<QMargins> LastFrame() const = 0;
    virtual void SetLastFrame(QMargins frame) = 0;
    virtual bool FrameRequestWentUnanswered() const = 0;
    virtual void NoteFrameRequestUnanswered() = 0;
};

// An icon window's size while the window is minimised; the program tells an icon from a window
// by a width below 100.
inline constexpr int kIconWindowSize = 36;
// How often a request waits kMapWaitStepMs for the window manager to map a window just shown.
inline constexpr int kMapWaitTries = 100;
inline constexpr int kMapWaitStepMs = 20;

class TopLevelWindow {
  public:
    // offer says what the caption offers the window manager at the moment it is asked.
    TopLevelWindow(QWidget& window, FrameMemory& memory, bool captioned,
                   std::function<WindowOffer()> offer);
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    // The frame's rectangle a window is made with, before it is first shown.
    void PlaceInitially(const QRect& frame);
    void Show(ShowCommand command);
    void FocusWindow();
    bool IsVisible() const;
    bool IsMinimized() const { return minimized_; }
    bool IsTopmost() const;
    Rect WindowRect() const;
    void SetWindowPos(InsertAfter after, int x, int y, int cx, int cy, unsigned flags);
    // The manager minimised the window on its own; where it stood is the icon's place.
    void NoteMinimizedByManager();
    // Undoes a minimise the window does not allow, once the manager's handling of it is over.
    void UndoMinimize();
    // While the program answers a user's action that came with a time of its own (a drop), the
    // focus is asked for with that time, until the time is set to nothing again.
    void SetUserActionTime(std::optional<unsigned long> time) { userActionTime_ = time; }
    // Nothing waiting on the window manager runs after this.
    void Retire() { retired_ = true; }

  private:
    void SetTopmost(bool topmost);
    void OfferFunctions() const;
    void WhenMapped(const std::function<void()>& action, int triesLeft = kMapWaitTries);
    void MinimizeWhenMapped();
    void ShowSoon();
    void ShowPendingNow();
    void ShowNow();
    void LearnFrameWhenMapped(QMargins guess);
    void GrowAboutMiddle(QMargins guess, QMargins frame);
    bool AwaitsMapping() const;
    bool Unframed() const;
    bool FrameGuessed() const;
    QRect GuessedFrameRect() const;
    void PlaceFrame(std::optional<QPoint> at, std::optional<QSize> size) const;
    void PlaceWhenMapped();
    void ApplyPendingPlacement() const;
    void WaitForFrame() const;
    QMargins ExpectedFrame() const;
    bool FramesTold() const;
    bool PlacesOnlyAsItMaps() const;
    bool MeasuredOnX() const;
    bool Captioned() const;
    QMargins FrameMargins() const;
    void LearnFrame(const XPlacement& placed) const;

    // A placement made before the window manager framed the window, made again once it has.
    struct PendingPlacement {
        std::optional<QPoint> at;
        std::optional<QSize> size;
    };

    QWidget* window_;
    FrameMemory& memory_;
    bool captioned_;
    std::function<WindowOffer()> offer_;
    bool retired_ = false;
    bool minimized_ = false;
    QPoint iconPosition_;
    // Measuring a window may make the placement that waits for its frame.
    mutable std::optional<PendingPlacement> pendingPlacement_;
    // Asked of the window manager once, before the window is first framed; nothing when it
    // gave no answer.
    mutable bool frameAsked_ = false;
    mutable std::optional<QMargins> answeredFrame_;
    // The first mapping waits for the event loop; where the frame was asked to be then.
    bool showPending_ = false;
    bool mappedOnce_ = false;
    std::optional<QPoint> mappedAt_;
    // Where the client stood when the window was last hidden, and its frame's corner.
    std::optional<QRect> hiddenClient_;
    std::optional<QPoint> hiddenFrame_;
    // The frame's corner last asked for; a manager may have moved an unmapped window since.
    mutable std::optional<QPoint> askedCorner_;
    mutable std::optional<bool> placesOnlyAsItMaps_;
    // Where Qt's frame measure does not hold, the frame as learnt on X once it is mapped.
    mutable std::optional<bool> qtMeasuresFrames_;
    // Where the manager tells frames, the program places the client inside the frame it knows.
    mutable std::optional<bool> framesTold_;
    mutable std::optional<QMargins> learntFrame_;
    // Last placed, before it was mapped, by its corner alone.
    mutable bool movedOnGuess_ = false;
    std::optional<unsigned long> userActionTime_;
};

}  // namespace zv::qt
