// The window operations of a dialog: showing, placing, stacking, minimising, drops.
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "platform/qt/dialog_window.h"
#include "platform/qt/file_drop.h"
#include "platform/qt/qt_dialog.h"

namespace zv::qt {

namespace {
// How long a minimise waits for the window manager to map a window just shown: 100 x 20 ms.
constexpr int kMapWaitTries = 100;
constexpr int kMapWaitStepMs = 20;
}  // namespace

// A window that has been shown but not yet mapped by the window manager loses an iconify
// request (the manager maps it normally afterwards), so the request waits for the first expose.
void QtDialog::MinimizeWhenMapped(int triesLeft) {
    if (window_ == nullptr || destroyed_ || !minimized_) {
        return;
    }
    const QWindow* handle = window_->windowHandle();
    const bool waiting = window_->isVisible() && handle != nullptr && !handle->isExposed();
    if (waiting && triesLeft > 0) {
        QPointer<QWidget> guard(window_.get());
        QTimer::singleShot(kMapWaitStepMs, window_.get(), [this, guard, triesLeft] {
            if (guard) {
                MinimizeWhenMapped(triesLeft - 1);
            }
        });
        return;
    }
    window_->showMinimized();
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
                MinimizeWhenMapped(kMapWaitTries);
            } else {
                window_->show();
            }
            break;
        case ShowCommand::Minimize:
            if (!minimized_) {
                iconPosition_ = window_->pos();
            }
            minimized_ = true;
            MinimizeWhenMapped(kMapWaitTries);
            break;
        case ShowCommand::Restore:
            minimized_ = false;
            window_->showNormal();
            break;
    }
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
    const QRect frame = window_->frameGeometry();
    return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

void QtDialog::SetWindowPos(InsertAfter after, int x, int y, int cx, int cy, unsigned flags) {
    if (window_ == nullptr) {
        return;
    }
    if ((flags & swp::kNoMove) == 0) {
        if (minimized_) {
            iconPosition_ = {x, y};
        } else {
            window_->move(x, y);
        }
    }
    if ((flags & swp::kNoSize) == 0 && cx > 0 && cy > 0) {
        // The size given is the outer frame's; the client keeps the frame's own thickness.
        const QSize frameExtra = window_->frameGeometry().size() - window_->size();
        window_->setFixedSize(std::max(cx - frameExtra.width(), 1),
                              std::max(cy - frameExtra.height(), 1));
    }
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
}

void QtDialog::SetTopmost(bool topmost) {
    if (IsTopmost() == topmost) {
        return;
    }
    // Changing the flag hides the window and gives it a new native window: show it again
    // where it was, and never keep the old native id.
    const bool wasVisible = window_->isVisible();
    const QPoint at = window_->pos();
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    window_->move(at);
    if (wasVisible) {
        Show(ShowCommand::Show);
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
    // Only a change the program did not make is a request from the window manager.
    if (nowMinimized && !minimized_) {
        iconPosition_ = window_->pos();
        minimized_ = true;
        SendSysCommand(SysCommand::Minimize);
    } else if (!nowMinimized && minimized_) {
        SendSysCommand(SysCommand::Restore);
    }
}

void QtDialog::OnDrop(std::vector<std::string> paths) {
    QtFileDrop drop(std::move(paths));
    Message message;
    message.kind = Message::Kind::DropFiles;
    message.drop = &drop;
    Send(message);
}

}  // namespace zv::qt
