// Motif hints on the application's own X connection.
#include "platform/qt/windows/window_hints.h"
#include "platform/qt/windows/x11_display.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zv::qt {
namespace {

// The Motif window manager's hint words.
constexpr unsigned long kHintFunctions = 1UL << 0;
constexpr unsigned long kHintDecorations = 1UL << 1;
constexpr unsigned long kFunctionResize = 1UL << 1;
constexpr unsigned long kFunctionMove = 1UL << 2;
constexpr unsigned long kFunctionMinimize = 1UL << 3;
constexpr unsigned long kFunctionMaximize = 1UL << 4;
constexpr unsigned long kFunctionClose = 1UL << 5;
constexpr unsigned long kDecorBorder = 1UL << 1;
constexpr unsigned long kDecorResizeHandle = 1UL << 2;
constexpr unsigned long kDecorTitle = 1UL << 3;
constexpr unsigned long kDecorMinimize = 1UL << 5;
constexpr unsigned long kDecorMaximize = 1UL << 6;

// Writes the hints just before Qt maps the window, after Qt's own, and undoes a minimise.
class NoMinimizeFilter final : public QObject {
  public:
    // The window becomes the filter's parent, so the filter lives as long as the window and is
    // deleted with it. The minimise bit is cleared in the stored copy, so no later write can offer
    // it, whatever the caller passed.
    NoMinimizeFilter(QWidget* window, WindowOffer offer) : QObject(window), offer_(offer) {
        offer_.minimize = false;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window == nullptr) {
            return false;
        }
        if (event->type() == QEvent::Show) {
            OfferToWindowManager(window, offer_);
        } else if (event->type() == QEvent::WindowStateChange && window->isMinimized()) {
            // The restore waits for a later turn of the event loop, so the state change in
            // progress finishes first. By then the window may be gone or already restored, hence
            // the guard and the second test.
            QPointer<QWidget> guard(window);
            QTimer::singleShot(0, window, [guard] {
                if (guard && guard->isMinimized()) {
                    guard->showNormal();
                    guard->activateWindow();
                }
            });
        }
        // The event is only observed: returning false lets the widget still receive its show or
        // state change.
        return false;
    }

  private:
    WindowOffer offer_;
};

}  // namespace

MotifWords MotifWordsOf(const WindowOffer& offer) {
    // Moving, border and title are the base of every offer, and the branches only add bits. Resize
    // and close together give functions 4 | 2 | 32 = 38 and decorations 2 | 8 | 4 = 14.
    MotifWords words{kFunctionMove, kDecorBorder | kDecorTitle};
    // A decorations word of zero reads as "no frame" to some managers, so it is never zero.
    if (offer.resize) {
        words.functions |= kFunctionResize;
        words.decorations |= kDecorResizeHandle;
    }
    if (offer.minimize) {
        words.functions |= kFunctionMinimize;
        words.decorations |= kDecorMinimize;
    }
    if (offer.maximize) {
        words.functions |= kFunctionMaximize;
        words.decorations |= kDecorMaximize;
    }
    // Close has a function bit but no decoration bit of its own, so the decorations word stays the
    // same either way.
    if (offer.close) {
        words.functions |= kFunctionClose;
    }
    return words;
}

void OfferToWindowManager(QWidget* window, const WindowOffer& offer) {
    Display* display = ApplicationDisplay();
    if (display == nullptr || window == nullptr) {
        return;
    }
    const MotifWords words = MotifWordsOf(offer);
    // flags, functions, decorations, input mode, status
    const std::array<long, 5> hints{static_cast<long>(kHintFunctions | kHintDecorations),
                                    static_cast<long>(words.functions),
                                    static_cast<long>(words.decorations), 0, 0};
    const ::Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // Format 32 makes Xlib read an array of C longs, even where a long has 64 bits, so the
    // elements must stay long and the length counts elements, not bytes. Asking for winId()
    // creates the native window if there is none yet.
    XChangeProperty(display, static_cast<::Window>(window->winId()), motif, motif, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(hints.data()),
                    static_cast<int>(hints.size()));
    // Sends the buffered request now, without waiting for the server to process it.
    XFlush(display);
}

void KeepFromMinimizing(QWidget* window, WindowOffer offer) {
    if (window != nullptr) {
        // Each call adds another filter, so one call per window is enough.
        window->installEventFilter(new NoMinimizeFilter(window, offer));
    }
}

}  // namespace zv::qt
