// The window operations of a dialog: showing, placing, stacking, minimising, drops.
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <optional>

#include "platform/qt/dialogs/dialog_window.h"
#include "platform/qt/dialogs/qt_dialog.h"
#include "platform/qt/windows/file_drop.h"
#include "platform/qt/windows/frame_extents.h"
#include "platform/qt/windows/window_hints.h"

namespace zv::qt {

// Runs action once the window manager has mapped a window just shown, or at once when it is not
// waiting for that; the wait is bounded.
void QtDialog::WhenMapped(const std::function<void()>& action, int triesLeft) {
    if (window_ == nullptr || destroyed_) {
        return;
    }
    if (Unframed() && triesLeft > 0) {
        QPointer<QWidget> guard(window_.get());
        QTimer::singleShot(kMapWaitStepMs, window_.get(), [this, guard, action, triesLeft] {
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
void QtDialog::MinimizeWhenMapped() {
    ShowPendingNow();
    WhenMapped([this] {
        if (minimized_) {
            ApplyPendingPlacement();
            window_->showMinimized();
        }
    });
}

bool QtDialog::AwaitsMapping() const {
    const QWindow* handle = window_ != nullptr ? window_->windowHandle() : nullptr;
    return window_ != nullptr && window_->isVisible() && handle != nullptr && !handle->isExposed();
}

void QtDialog::Show(ShowCommand command) {
    if (window_ == nullptr) {
        return;
    }
    switch (command) {
        case ShowCommand::Hide:
            showPending_ = false;
            if (window_->isVisible() && !AwaitsMapping()) {
                hiddenClient_ = window_->geometry();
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
void QtDialog::ShowSoon() {
    if (window_->isVisible() || showPending_) {
        return;
    }
    if (mappedOnce_ || QGuiApplication::platformName() != QLatin1String("xcb")) {
        ShowNow();
        return;
    }
    showPending_ = true;
    QPointer<QWidget> guard(window_.get());
    QTimer::singleShot(0, window_.get(), [this, guard] {
        if (guard && !destroyed_) {
            ShowPendingNow();
        }
    });
}

void QtDialog::ShowPendingNow() {
    if (showPending_) {
        showPending_ = false;
        ShowNow();
        window_->activateWindow();
    }
}

// What the caption offers follows the template: its minimise box, and a close where a close
// request means something (the main dialog's Exit; a window manager may take Alt+F4 for it).
void QtDialog::OfferFunctions() const {
    OfferToWindowManager(window_.get(),
                         {.minimize = (template_.style & ws::kMinimizeBox) != 0,
                          .close = (template_.style & ws::kSysMenu) != 0 || closeCommand_ != 0});
}

void QtDialog::ShowNow() {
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
        MoveClientOnX(window_.get(), hiddenClient_->topLeft());
    }
    hiddenClient_.reset();
    window_->show();
    if (first) {
        // Learnt while the frame is where it was asked to be, for this window and the next.
        WhenMapped([this, guess] {
            if (!window_->isVisible() || AwaitsMapping()) {
                return;
            }
            const QMargins frame = FrameMargins();
            if (!MeasuredOnX() && Captioned() && !frame.isNull()) {
                host_.SetLastFrame(frame);
            }
            if (movedOnGuess_ && frame != guess) {
                GrowAboutMiddle(guess, frame);
            }
        });
    }
}

// A window placed before it was mapped, by its corner alone, was placed with the frame it was
// expected to get (as centring places it). A frame measured otherwise grows or shrinks the
// outer rectangle evenly about its middle, so a centred window stays centred.
void QtDialog::GrowAboutMiddle(QMargins guess, QMargins frame) {
    movedOnGuess_ = false;
    if (!mappedAt_) {
        return;
    }
    const QSize client = window_->size();
    const QPoint middle = QRect(*mappedAt_, client.grownBy(guess)).center();
    const QSize outer = client.grownBy(frame);
    PlaceFrame(middle - QPoint((outer.width() - 1) / 2, (outer.height() - 1) / 2), std::nullopt);
}

void QtDialog::FocusWindow() {
    if (window_ == nullptr || !IsVisible()) {
        return;
    }
    ShowPendingNow();
    window_->raise();
    window_->activateWindow();
}

bool QtDialog::IsVisible() const {
    return window_ != nullptr && (window_->isVisible() || showPending_);
}

bool QtDialog::IsTopmost() const {
    return window_ != nullptr && window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void QtDialog::SetTopmost(bool topmost) {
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

Point QtDialog::ClientToScreen(Point client) const {
    if (window_ == nullptr) {
        return client;
    }
    const QPoint screen = window_->mapToGlobal(QPoint(client.x, client.y));
    return {screen.x(), screen.y()};
}

Size QtDialog::ScreenSize() const {
    const QScreen* screen = window_ != nullptr ? window_->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return {};
    }
    return {screen->geometry().width(), screen->geometry().height()};
}

void QtDialog::Update() {
    if (window_ != nullptr && window_->isVisible()) {
        window_->repaint();
    }
}

void QtDialog::AcceptFiles(bool accept) {
    if (window_ != nullptr) {
        window_->setAcceptDrops(accept);
    }
}

void QtDialog::SendSysCommand(SysCommand command) {
    Message message;
    message.kind = Message::Kind::SysCommand;
    message.sysCommand = command;
    const Answer answer = Send(message);
    // Not handled: the default procedure minimises or restores, which does nothing more when
    // the procedure has already done it.
    if (!answer.handled && !destroyed_) {
        Show(command == SysCommand::Minimize ? ShowCommand::Minimize : ShowCommand::Restore);
    }
}

void QtDialog::OnWindowStateChange() {
    if (window_ == nullptr || destroyed_) {
        return;
    }
    const bool nowMinimized = window_->isMinimized();
    if (nowMinimized && !minimized_ && (template_.style & ws::kMinimizeBox) == 0) {
        UndoMinimize();
        return;
    }
    // Only a change the program did not make is a request from the window manager.
    if (nowMinimized && !minimized_) {
        iconPosition_ = window_->pos();
        minimized_ = true;
        SendSysCommand(SysCommand::Minimize);
    } else if (!nowMinimized && minimized_) {
        SendSysCommand(SysCommand::Restore);
    }
}

// A dialog without a minimise box cannot be minimised, but a window manager may offer it all
// the same: what it did is undone, once its own handling of the change is over.
void QtDialog::UndoMinimize() {
    QPointer<QWidget> guard(window_.get());
    QTimer::singleShot(0, window_.get(), [this, guard] {
        if (guard && !destroyed_ && window_->isMinimized()) {
            window_->showNormal();
            window_->activateWindow();
        }
    });
}

void QtDialog::OnDrop(std::vector<std::string> paths) {
    QtFileDrop drop(std::move(paths));
    Message message;
    message.kind = Message::Kind::DropFiles;
    message.drop = &drop;
    Send(message);
}

}  // namespace zv::qt
