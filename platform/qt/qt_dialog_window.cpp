// The window operations of a dialog: showing, placing, stacking, minimising, drops.
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <optional>

#include "platform/qt/dialog_window.h"
#include "platform/qt/file_drop.h"
#include "platform/qt/frame_extents.h"
#include "platform/qt/qt_dialog.h"

namespace zv::qt {

namespace {
constexpr int kMapWaitStepMs = 20;
constexpr int kFramePollMs = 5;
}  // namespace

// Runs action once the window manager has mapped a window just shown, or at once when it is not
// waiting for that; the wait is bounded.
void QtDialog::WhenMapped(const std::function<void()>& action, int triesLeft) {
    if (window_ == nullptr || destroyed_) {
        return;
    }
    if (AwaitsMapping() && triesLeft > 0) {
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

// The frame's outer size is given; the client gets what the frame leaves of it.
void QtDialog::PlaceFrame(std::optional<QPoint> at, std::optional<QSize> size) const {
    if (at) {
        window_->move(*at);
    }
    if (size) {
        const QSize frameExtra = window_->frameGeometry().size() - window_->size();
        window_->setFixedSize(std::max(size->width() - frameExtra.width(), 1),
                              std::max(size->height() - frameExtra.height(), 1));
    }
}

// Until the window manager has framed a window its frame counts as nothing, so a placement
// made then would leave the frame larger than asked and off by its border: make it again
// once the window is mapped.
void QtDialog::PlaceWhenMapped() {
    WhenMapped([this] { ApplyPendingPlacement(); });
}

// A window just shown is measured once the window manager has framed it, as its frame is
// part of what is measured.
void QtDialog::WaitForFrame() const {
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

void QtDialog::ApplyPendingPlacement() const {
    if (!pendingPlacement_ || window_ == nullptr) {
        return;
    }
    const PendingPlacement placement = *pendingPlacement_;
    pendingPlacement_.reset();
    PlaceFrame(placement.at, placement.size);
}

void QtDialog::Show(ShowCommand command) {
    if (window_ == nullptr) {
        return;
    }
    switch (command) {
        case ShowCommand::Hide:
            window_->hide();
            break;
        case ShowCommand::Show:
            if (minimized_) {
                MinimizeWhenMapped();
            } else {
                window_->show();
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
            window_->showNormal();
            break;
    }
}

void QtDialog::FocusWindow() {
    if (window_ == nullptr || !window_->isVisible()) {
        return;
    }
    window_->raise();
    window_->activateWindow();
}

bool QtDialog::IsVisible() const {
    return window_ != nullptr && window_->isVisible();
}

bool QtDialog::IsTopmost() const {
    return window_ != nullptr && window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

Rect QtDialog::WindowRect() const {
    if (window_ == nullptr) {
        return {};
    }
    if (minimized_) {
        return {iconPosition_.x(), iconPosition_.y(), iconPosition_.x() + kIconWindowSize,
                iconPosition_.y() + kIconWindowSize};
    }
    WaitForFrame();
    if (!AwaitsMapping()) {
        ApplyPendingPlacement();
    }
    QRect frame = window_->frameGeometry();
    if (!window_->isVisible() && frame.size() == window_->size()) {
        // Not framed yet, as while a dialog initialises: the frame it is about to get counts.
        frame = QRect(window_->pos(), window_->size().grownBy(ExpectedFrame()));
    }
    return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

QMargins QtDialog::ExpectedFrame() const {
    if (!expectedFrame_) {
        expectedFrame_ = ExpectedFrameMargins(window_.get()).value_or(QMargins());
    }
    return *expectedFrame_;
}

void QtDialog::SetWindowPos(InsertAfter after, int x, int y, int cx, int cy, unsigned flags) {
    if (window_ == nullptr) {
        return;
    }
    // An earlier placement still waiting must not land after this one.
    if (!AwaitsMapping()) {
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
    if ((flags & swp::kShowWindow) != 0 && !window_->isVisible()) {
        Show(ShowCommand::Show);
    }
    if ((flags & swp::kNoActivate) == 0 && (flags & swp::kNoZOrder) == 0 && window_->isVisible()) {
        window_->activateWindow();
    }
    if ((at || size) && AwaitsMapping()) {
        PendingPlacement& pending =
            pendingPlacement_ ? *pendingPlacement_ : pendingPlacement_.emplace();
        pending.at = at ? at : pending.at;
        pending.size = size ? size : pending.size;
        PlaceWhenMapped();
    }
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
