// Keys typed on across the close of a modal window.
#include "platform/qt/windows/type_ahead.h"

#include <QApplication>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <limits>

#include <xcb/xcb.h>

#include "platform/qt/windows/x11_display.h"

namespace zv::qt {
namespace {

bool IsProgramWindow(xcb_window_t id) {
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(), [id](const QWindow* window) {
        return window->handle() != nullptr && window->winId() == id;
    });
}

}  // namespace

TypeAhead::TypeAhead() {
    step_.setSingleShot(true);
    QObject::connect(&step_, &QTimer::timeout, this, [this] { Step(); });
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(this);
}

TypeAhead::~TypeAhead() {
    Stop();
    qApp->removeNativeEventFilter(this);
    qApp->removeEventFilter(this);
}

void TypeAhead::ModalClosing(QWidget* closing, QWidget* next) {
    if (closing == nullptr || next == nullptr || !next->isVisible()) {
        return;  // nothing of the program takes the keys next
    }
    HoldFor(next);
    closing_ = closing;
    closingLevel_ = QThread::currentThread()->loopLevel();
    HandFocus(closing);
}

void TypeAhead::HoldFor(QWidget* next) {
    if (next == nullptr) {
        return;
    }
    holding_ = true;
    next_ = next;
    closing_ = nullptr;
    closingLevel_ = std::numeric_limits<int>::max();
    waitedMs_ = 0;
    // Started anew, so it comes after what the program has already queued for itself.
    step_.start(0);
}

// Only a focus the program has is kept. The keyboard is grabbed rather than the focus moved,
// which some window managers take back at once, and on the root window, which is on the screen
// whether or not the next window is yet: the focus stays the window manager's to give, and what
// is typed until it has given it comes to the program all the same.
void TypeAhead::HandFocus(QWidget* closing) {
    const QWindow* from = closing->windowHandle();
    if (!grabbed_ && from != nullptr && QGuiApplication::focusWindow() == from) {
        grabbed_ = GrabKeyboardOnX();
    }
}

bool TypeAhead::eventFilter(QObject* watched, QEvent* event) {
    // Only what the window system delivers is held; what Step gives out is sent, not spontaneous.
    if (!holding_ || !event->spontaneous()) {
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            held_.push_back({false, nullptr, std::unique_ptr<QEvent>(event->clone())});
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // A click lands where it was made, but not before the keys typed ahead of it.
            if (auto* window = qobject_cast<QWindow*>(watched)) {
                held_.push_back({true, window, std::unique_ptr<QEvent>(event->clone())});
                return true;
            }
            return false;
        default:
            return false;
    }
}

// A key that reached a dialog gone since, or the root window through the grab, would be dropped
// unseen: it is given the window the keys go to now. That holds also once the hold is over, for
// a key typed during the grab that the program reads only later (a run reads none until its end).
bool TypeAhead::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const auto type = static_cast<std::uint8_t>(event->response_type & 0x7F);
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (IsProgramWindow(key->event)) {
        return false;
    }
    const QWindow* to = holding_ && next_ != nullptr && next_->windowHandle() != nullptr
                            ? next_->windowHandle()
                            : QGuiApplication::focusWindow();
    if (to != nullptr) {
        key->event = static_cast<xcb_window_t>(to->winId());
    }
    return false;
}

// One held event at a time, each once the window that takes keys has the focus, so that a key
// that opens a dialog leaves the next ones to that dialog.
void TypeAhead::Step() {
    // A modal window that has opened meanwhile takes the keys, else the one after the closed one.
    QWidget* modal = QApplication::activeModalWidget();
    const bool opened = modal != nullptr && modal != closing_;
    QWidget* window = opened ? modal : next_.data();
    if (window == nullptr) {
        Stop();
        return;
    }
    // Still inside the closing window's loop, the program has yet to do what it does once the
    // window has gone.
    if (!opened && QThread::currentThread()->loopLevel() >= closingLevel_) {
        step_.start(kTypeAheadStepMs);
        return;
    }
    // The program's own view of the focus, and while the keyboard is held the window manager's
    // too: the grab alone moves the program's.
    const bool focused = QGuiApplication::focusWindow() == window->windowHandle() &&
                         (!grabbed_ || FocusedOnX() == static_cast<unsigned long>(window->winId()));
    if (!focused && waitedMs_ < kTypeAheadWaitMs) {
        waitedMs_ += kTypeAheadStepMs;
        step_.start(kTypeAheadStepMs);
        return;
    }
    if (held_.empty()) {
        Stop();  // from now on the window system hands the keys to that window itself
        return;
    }
    const Held held = std::move(held_.front());
    held_.pop_front();
    waitedMs_ = 0;
    step_.start(0);  // before the event: it may open a dialog, whose loop then gives the next
    if (!held.click) {
        QWidget* receiver = window->focusWidget() != nullptr ? window->focusWidget() : window;
        QCoreApplication::sendEvent(receiver, held.event.get());
    } else if (held.window != nullptr && (!opened || held.window == window->windowHandle())) {
        // A window that a dialog opened meanwhile blocks takes no click, as on the screen.
        QCoreApplication::sendEvent(held.window, held.event.get());
    }
}

void TypeAhead::Stop() {
    if (grabbed_) {
        UngrabKeyboardOnX();
        grabbed_ = false;
    }
    holding_ = false;
    step_.stop();
    held_.clear();
    next_ = nullptr;
    closing_ = nullptr;
}

}  // namespace zv::qt
