// A top-level window's life on the window system: showing, mapping, stacking, minimising.
#include "platform/qt/windows/top_level_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <optional>

#include "platform/qt/windows/frame_extents.h"
#include "platform/qt/windows/map_place.h"
#include "platform/qt/windows/startup_activation.h"
#include "platform/qt/windows/window_hints.h"

namespace zv::qt {

TopLevelWindow::TopLevelWindow(QWidget& window, FrameMemory& memory, bool captioned,
                               std::function<WindowOffer()> offer)
    : window_(&window), memory_(memory), captioned_(captioned), offer_(std::move(offer)) {}

// Qt keeps whether a window was first placed by its frame or its client, and reads a client's
// place for a frame's ever after if it was the frame.
void TopLevelWindow::PlaceInitially(const QRect& frame) {
    askedCorner_ = frame.topLeft();
    window_->setFixedSize(frame.size());
    if (FramesTold()) {
        const QMargins expected = memory_.LastFrame().value_or(QMargins());
        window_->setGeometry(
            QRect(frame.topLeft() + QPoint(expected.left(), expected.top()), frame.size()));
    } else {
        window_->move(frame.topLeft());
    }
}

void TopLevelWindow::NoteMinimizedByManager() {
    iconPosition_ = window_->pos();
    minimized_ = true;
}

// Runs action once the window manager has mapped a window just shown, or at once when it is not
// waiting for that; the wait is bounded.
void TopLevelWindow::WhenMapped(const std::function<void()>& action, int triesLeft) {
    if (retired_) {
        return;
    }
    if (Unframed() && triesLeft > 0) {
        QPointer<QWidget> guard(window_);
        QTimer::singleShot(kMapWaitStepMs, window_, [this, guard, action, triesLeft] {
            if (guard) {
                WhenMapped(action, triesLeft - 1);
            }
        });
        return;
    }
    action();
}

// A window that has been shown but not yet mapped by the window manager loses an iconify
// request (the manager maps it normally afterwards), so the request waits for the first expose.
void TopLevelWindow::MinimizeWhenMapped() {
    ShowPendingNow();
    WhenMapped([this] {
        if (minimized_) {
            ApplyPendingPlacement();
            window_->showMinimized();
        }
    });
}

bool TopLevelWindow::AwaitsMapping() const {
    const QWindow* handle = window_->windowHandle();
    return window_->isVisible() && handle != nullptr && !handle->isExposed();
}

void TopLevelWindow::Show(ShowCommand command) {
    switch (command) {
        case ShowCommand::Hide:
            showPending_ = false;
            if (window_->isVisible() && !AwaitsMapping()) {
                hiddenClient_ = window_->geometry();
                // Read as it stands, without waiting for the frame to move.
                if (PlacesOnlyAsItMaps()) {
                    if (const auto placed = MeasureOnX(window_, std::chrono::milliseconds(0))) {
                        const QMargins frame = FrameMargins();
                        hiddenFrame_ = placed->client.topLeft() - QPoint(frame.left(), frame.top());
                    }
                }
            }
            window_->hide();
            break;
        case ShowCommand::Show:
            if (minimized_) {
                MinimizeWhenMapped();
            } else {
                ShowSoon();
            }
            break;
        case ShowCommand::Minimize:
            if (!minimized_) {
                iconPosition_ = window_->pos();
            }
            minimized_ = true;
            MinimizeWhenMapped();
            break;
        case ShowCommand::Restore:
            minimized_ = false;
            showPending_ = false;
            window_->showNormal();
            break;
    }
}

// A window manager may place a window only when it maps it, so the first mapping waits until
// the program's own handling of the moment is over: the placements made meanwhile (as start-up
// makes them after showing the main dialog) are then where the window first appears.
void TopLevelWindow::ShowSoon() {
    if (window_->isVisible() || showPending_) {
        return;
    }
    if (mappedOnce_ || QGuiApplication::platformName() != QLatin1String("xcb")) {
        ShowNow();
        return;
    }
    showPending_ = true;
    QPointer<QWidget> guard(window_);
    QTimer::singleShot(0, window_, [this, guard] {
        if (guard && !retired_) {
            ShowPendingNow();
        }
    });
}

void TopLevelWindow::ShowPendingNow() {
    if (showPending_) {
        showPending_ = false;
        ShowNow();
        window_->activateWindow();
    }
}

void TopLevelWindow::OfferFunctions() const {
    OfferToWindowManager(window_, offer_());
}

void TopLevelWindow::ShowNow() {
    const bool first = !mappedOnce_;
    const QMargins guess = first ? ExpectedFrame() : QMargins();
    if (first) {
        mappedOnce_ = true;
        mappedAt_ = FramesTold() ? window_->geometry().topLeft() - QPoint(guess.left(), guess.top())
                                 : window_->pos();
    }
    OfferFunctions();
    // Hide and show keep the window where it stood.
    if (!first && hiddenClient_) {
        window_->setGeometry(*hiddenClient_);
        MoveClientOnX(window_, hiddenClient_->topLeft());
    }
    hiddenClient_.reset();
    const std::optional<QPoint> corner = first ? askedCorner_ : hiddenFrame_;
    hiddenFrame_.reset();
    if (corner && PlacesOnlyAsItMaps()) {
        MapAt(window_, *corner, [this] { window_->show(); });
    } else {
        window_->show();
    }
    if (first) {
        LearnFrameWhenMapped(guess);
    }
}

// Learnt while the frame is where it was asked to be, for this window and the next. A manager
// slower than the bounded wait still maps the window later: the frame is learnt then, so that
// the next window's guess does not depend on how long this one took.
void TopLevelWindow::LearnFrameWhenMapped(QMargins guess) {
    WhenMapped([this, guess] {
        if (!window_->isVisible()) {
            return;
        }
        if (AwaitsMapping()) {
            LearnFrameWhenMapped(guess);
            return;
        }
        const QMargins frame = FrameMargins();
        if (!MeasuredOnX() && Captioned() && !frame.isNull()) {
            memory_.SetLastFrame(frame);
        }
        if (movedOnGuess_ && frame != guess) {
            GrowAboutMiddle(guess, frame);
        }
    });
}

// A window placed before it was mapped, by its corner alone, was placed with the frame it was
// expected to get (as centring places it). A frame measured otherwise grows or shrinks the
// outer rectangle evenly about its middle, so a centred window stays centred.
void TopLevelWindow::GrowAboutMiddle(QMargins guess, QMargins frame) {
    movedOnGuess_ = false;
    if (!mappedAt_) {
        return;
    }
    const QSize client = window_->size();
    const QPoint middle = QRect(*mappedAt_, client.grownBy(guess)).center();
    const QSize outer = client.grownBy(frame);
    PlaceFrame(middle - QPoint((outer.width() - 1) / 2, (outer.height() - 1) / 2), std::nullopt);
}

void TopLevelWindow::FocusWindow() {
    if (!IsVisible()) {
        return;
    }
    ShowPendingNow();
    if (userActionTime_ && !AwaitsMapping()) {
        ActivateAtUserTime(window_, *userActionTime_);
        return;
    }
    window_->raise();
    window_->activateWindow();
}

bool TopLevelWindow::IsVisible() const {
    return window_->isVisible() || showPending_;
}

bool TopLevelWindow::IsTopmost() const {
    return window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TopLevelWindow::SetTopmost(bool topmost) {
    if (IsTopmost() == topmost) {
        return;
    }
    // The stacking class changes on the window as it stands. Through the widget the window
    // would be unmapped and made anew, and a minimise asked meanwhile would be lost.
    Qt::WindowFlags flags = window_->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    window_->overrideWindowFlags(flags);
    if (QWindow* handle = window_->windowHandle()) {
        handle->setFlags(flags);
        OfferFunctions();  // Qt has written its own hints anew
    }
}

// A dialog without a minimise box cannot be minimised, but a window manager may offer it all
// the same: what it did is undone, once its own handling of the change is over.
void TopLevelWindow::UndoMinimize() {
    QPointer<QWidget> guard(window_);
    QTimer::singleShot(0, window_, [this, guard] {
        if (guard && !retired_ && window_->isMinimized()) {
            window_->showNormal();
            window_->activateWindow();
        }
    });
}

}  // namespace zv::qt
