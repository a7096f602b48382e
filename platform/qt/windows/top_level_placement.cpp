// Where a top-level window stands: its outer rectangle measured and placed, frame and caption
// included.
#include "platform/qt/windows/top_level_window.h"

#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/qt/windows/frame_extents.h"
#include "platform/qt/windows/map_place.h"

namespace zv::qt {

namespace {
constexpr int kFramePollMs = 5;
// How long a window manager that tracks frames on X lazily is given to bring one up to date.
constexpr auto kFrameMoveWait = std::chrono::milliseconds(300);

QMargins Between(const QRect& inner, const QRect& outer) {
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}
}  // namespace

// Shown, or about to be, but not framed by the window manager yet.
bool TopLevelWindow::Unframed() const {
    return showPending_ || AwaitsMapping();
}

// Hidden, or shown but not framed yet: where the window stands is told with the frame it is
// expected to get, and a placement is made with that frame.
bool TopLevelWindow::FrameGuessed() const {
    return Unframed() || !window_->isVisible();
}

QRect TopLevelWindow::GuessedFrameRect() const {
    const QRect seen = window_->frameGeometry();
    // Hidden after it was framed: Qt still knows that frame.
    if (!Unframed() && seen.size() != window_->size()) {
        return seen;
    }
    const QMargins expected = ExpectedFrame();
    const QPoint corner =
        FramesTold() ? window_->geometry().topLeft() - QPoint(expected.left(), expected.top())
                     : window_->pos();
    return {corner, window_->size().grownBy(expected)};
}

bool TopLevelWindow::Captioned() const {
    return captioned_;
}

bool TopLevelWindow::FramesTold() const {
    if (!framesTold_) {
        framesTold_ = ManagerTellsFrames();
    }
    return *framesTold_;
}

bool TopLevelWindow::PlacesOnlyAsItMaps() const {
    if (!placesOnlyAsItMaps_) {
        placesOnlyAsItMaps_ = ManagerPlacesOnlyAsItMaps();
    }
    return *placesOnlyAsItMaps_;
}

bool TopLevelWindow::MeasuredOnX() const {
    if (!qtMeasuresFrames_) {
        qtMeasuresFrames_ = QtMeasuresFrames();
    }
    return !*qtMeasuresFrames_ && window_->isVisible() && !AwaitsMapping();
}

// The frame of a mapped window as the user sees it; without _NET_FRAME_EXTENTS, as learnt on X.
QMargins TopLevelWindow::FrameMargins() const {
    if (!MeasuredOnX()) {
        const std::optional<QMargins> told =
            FramesTold() ? ToldFrameMargins(window_)
                         : Between(window_->geometry(), window_->frameGeometry());
        return MeasuredFrame(told, ExpectedFrame(), Captioned());
    }
    if (!learntFrame_) {
        if (const std::optional<XPlacement> placed = MeasureOnX(window_, kFrameMoveWait)) {
            LearnFrame(*placed);
        }
    }
    return learntFrame_.value_or(QMargins());
}

// A window the manager placed elsewhere than asked (as a compositor may place a dialog itself)
// does not show its frame's invisible margin, so it teaches nothing and takes the last frame.
void TopLevelWindow::LearnFrame(const XPlacement& placed) const {
    if (const std::optional<QMargins> visible = VisibleFrameMargins(placed, mappedAt_)) {
        learntFrame_ = *visible;
        memory_.SetLastFrame(*visible);
    } else {
        learntFrame_ = memory_.LastFrame().value_or(
            VisibleFrameMargins(placed, std::nullopt).value_or(QMargins()));
    }
}

// The frame's outer size is given; the client gets what the frame leaves of it. Where the
// manager tells frames, the client is placed inside the frame the program knows, so the manager
// keeps the client where it is put (Qt would otherwise leave it to the frame Qt last saw, and
// a manager maps a window shown again where its frame's corner was).
void TopLevelWindow::PlaceFrame(std::optional<QPoint> at, std::optional<QSize> size) const {
    const bool expected = FrameGuessed();
    const QMargins frame = expected ? ExpectedFrame() : FrameMargins();
    if (expected && (at || size)) {
        movedOnGuess_ = !size;
    }
    if (size) {
        window_->setFixedSize(std::max(size->width() - frame.left() - frame.right(), 1),
                              std::max(size->height() - frame.top() - frame.bottom(), 1));
    }
    if (at) {
        askedCorner_ = *at;
        if (FramesTold()) {
            window_->setGeometry(QRect(*at + QPoint(frame.left(), frame.top()), window_->size()));
        } else {
            window_->move(*at);
        }
    }
}

// Until the window manager has framed a window its frame is only expected, so a placement made
// then is made again once the window is mapped.
void TopLevelWindow::PlaceWhenMapped() {
    WhenMapped([this] { ApplyPendingPlacement(); });
}

// A window just shown is measured once the window manager has framed it, as its frame is
// part of what is measured.
void TopLevelWindow::WaitForFrame() const {
    if (!AwaitsMapping()) {
        return;
    }
    QEventLoop loop;
    QTimer poll;
    int triesLeft = kMapWaitTries * kMapWaitStepMs / kFramePollMs;
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop, &triesLeft] {
        if (!AwaitsMapping() || --triesLeft <= 0) {
            loop.quit();
        }
    });
    poll.start(kFramePollMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void TopLevelWindow::ApplyPendingPlacement() const {
    if (!pendingPlacement_) {
        return;
    }
    PendingPlacement placement = *pendingPlacement_;
    pendingPlacement_.reset();
    // A manager that took the placement as it mapped the window has nothing left to redo, and
    // one that places only as it maps would take a second move wrongly.
    const Rect now = WindowRect();
    if (placement.at == QPoint(now.left, now.top)) {
        placement.at.reset();
    }
    if (placement.size == QSize(now.right - now.left, now.bottom - now.top)) {
        placement.size.reset();
    }
    if (placement.at || placement.size) {
        PlaceFrame(placement.at, placement.size);
    }
}

Rect TopLevelWindow::WindowRect() const {
    if (minimized_) {
        return {iconPosition_.x(), iconPosition_.y(), iconPosition_.x() + kIconWindowSize,
                iconPosition_.y() + kIconWindowSize};
    }
    WaitForFrame();
    if (!Unframed()) {
        ApplyPendingPlacement();
    }
    QRect frame = window_->frameGeometry();
    if (FrameGuessed()) {
        // Not framed yet, as while a dialog initialises or before the manager has mapped it:
        // the frame it is about to get counts, the same that a placement now is made with.
        frame = GuessedFrameRect();
    } else if (FramesTold()) {
        frame = window_->geometry().marginsAdded(FrameMargins());
    } else if (MeasuredOnX()) {
        // Qt's idea of where the window stands may be older than the manager's.
        if (const std::optional<XPlacement> placed = MeasureOnX(window_, kFrameMoveWait)) {
            if (!learntFrame_) {
                LearnFrame(*placed);
            }
            frame = placed->client.marginsAdded(*learntFrame_);
        }
    }
    return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

// Where the window manager does not tell, the frame is expected to be like the last one it drew.
QMargins TopLevelWindow::ExpectedFrame() const {
    if (!frameAsked_) {
        frameAsked_ = true;
        if (FramesTold()) {
            OfferFunctions();  // the frame follows what the caption offers
        }
        const FrameEstimate estimate = ExpectedFrameMargins(
            window_, Captioned(), !memory_.LastFrame().has_value(),
            memory_.FrameRequestWentUnanswered() ? kFrameAnswerWaitAfterSilence : kFrameAnswerWait);
        if (estimate.unanswered) {
            memory_.NoteFrameRequestUnanswered();
        }
        answeredFrame_ = estimate.frame;
    }
    return answeredFrame_ ? *answeredFrame_ : memory_.LastFrame().value_or(QMargins());
}

void TopLevelWindow::SetWindowPos(InsertAfter after, int x, int y, int cx, int cy, unsigned flags) {
    // An earlier placement still waiting must not land after this one.
    if (!Unframed()) {
        ApplyPendingPlacement();
    }
    std::optional<QPoint> at;
    std::optional<QSize> size;
    if ((flags & swp::kNoMove) == 0) {
        if (minimized_) {
            iconPosition_ = {x, y};
        } else {
            at = QPoint(x, y);
        }
    }
    if ((flags & swp::kNoSize) == 0 && cx > 0 && cy > 0) {
        size = QSize(cx, cy);
    }
    // While the frame is guessed, the rectangle the window reports names no change: asked back
    // (as start-up hands back what it measured), it must not pin the guess. The frame measured
    // later then places the window as if it had been known from the start, and the client
    // keeps its size whether or not the guess was right.
    if (FrameGuessed()) {
        const QRect reported = GuessedFrameRect();
        if (at == reported.topLeft()) {
            at.reset();
        }
        if (size == reported.size()) {
            size.reset();
        }
    }
    PlaceFrame(at, size);
    if ((flags & swp::kNoZOrder) == 0) {
        switch (after) {
            case InsertAfter::Topmost:
                SetTopmost(true);
                break;
            case InsertAfter::NoTopmost:
                SetTopmost(false);
                break;
            case InsertAfter::Top:
                window_->raise();
                break;
            case InsertAfter::Unchanged:
                break;
        }
    }
    if ((flags & swp::kShowWindow) != 0 && !IsVisible()) {
        Show(ShowCommand::Show);
    }
    if ((flags & swp::kNoActivate) == 0 && (flags & swp::kNoZOrder) == 0 && window_->isVisible()) {
        window_->activateWindow();
    }
    if ((at || size) && Unframed()) {
        PendingPlacement& pending =
            pendingPlacement_ ? *pendingPlacement_ : pendingPlacement_.emplace();
        pending.at = at ? at : pending.at;
        pending.size = size ? size : pending.size;
        PlaceWhenMapped();
    }
}

}  // namespace zv::qt
