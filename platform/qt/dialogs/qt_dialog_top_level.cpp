// The dialog's side of its window: what it asks of the window's life, what the window manager
// tells it, drops.
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/dialogs/dialog_window.h"
#include "platform/qt/dialogs/qt_dialog.h"
#include "platform/qt/windows/file_drop.h"

namespace zv::qt {

// What the caption offers follows the template: its minimise box, and a close where a close
// request means something (the main dialog's Exit; a window manager may take Alt+F4 for it).
WindowOffer QtDialog::Offer() const {
    return {.minimize = (template_.style & ws::kMinimizeBox) != 0,
            .close = (template_.style & ws::kSysMenu) != 0 || closeCommand_ != 0};
}

void QtDialog::Show(ShowCommand command) {
    if (top_ != nullptr) {
        top_->Show(command);
    }
}

void QtDialog::FocusWindow() {
    if (top_ != nullptr) {
        top_->FocusWindow();
    }
}

bool QtDialog::IsVisible() const {
    return top_ != nullptr && top_->IsVisible();
}

bool QtDialog::IsMinimized() const {
    return top_ != nullptr && top_->IsMinimized();
}

bool QtDialog::IsTopmost() const {
    return top_ != nullptr && top_->IsTopmost();
}

Rect QtDialog::WindowRect() const {
    return top_ != nullptr ? top_->WindowRect() : Rect{};
}

void QtDialog::SetWindowPos(InsertAfter after, int x, int y, int cx, int cy, unsigned flags) {
    if (top_ != nullptr) {
        top_->SetWindowPos(after, x, y, cx, cy, flags);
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

std::vector<Rect> QtDialog::ScreenRects() const {
    std::vector<Rect> rects;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        rects.push_back({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    }
    return rects;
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
    if (host_.RunUnderWay()) {
        // Looked at again once the run has ended, as the state then stands.
        host_.AfterRun(this, [this] { OnWindowStateChange(); });
        return;
    }
    const bool nowMinimized = window_->isMinimized();
    const bool minimized = top_->IsMinimized();
    if (nowMinimized && !minimized && (template_.style & ws::kMinimizeBox) == 0) {
        top_->UndoMinimize();
        return;
    }
    // Only a change the program did not make is a request from the window manager.
    if (nowMinimized && !minimized) {
        top_->NoteMinimizedByManager();
        SendSysCommand(SysCommand::Minimize);
    } else if (!nowMinimized && minimized) {
        SendSysCommand(SysCommand::Restore);
    }
}

void QtDialog::OnDrop(std::vector<std::string> paths, std::optional<unsigned long> time) {
    if (host_.RunUnderWay()) {
        // The drop has been taken; the procedure hears of it once the run has ended.
        host_.AfterRun(this, [this, paths = std::move(paths), time]() mutable {
            OnDrop(std::move(paths), time);
        });
        return;
    }
    QtFileDrop drop(std::move(paths));
    Message message;
    message.kind = Message::Kind::DropFiles;
    message.drop = &drop;
    // The procedure's request for the focus answers the drop, so it carries the drop's time.
    if (top_ != nullptr) {
        top_->SetUserActionTime(time);
    }
    Send(message);
    if (top_ != nullptr) {
        top_->SetUserActionTime(std::nullopt);
    }
}

}  // namespace zv::qt
