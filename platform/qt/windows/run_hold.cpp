// A run's hold on input, with its repaints and pings between the turns.
#include "platform/qt/windows/run_hold.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

namespace zv::qt {
namespace {

// Qt answers the window manager's ping only when this thread handles X events; well under the
// 250 ms a person notices, and rare enough to cost a run nothing it could measure.
constexpr long kPumpIntervalNs = 20'000'000;

// The coarse clock costs a few nanoseconds and is precise to a few milliseconds, which is all a
// pause between pumps needs; a run calls for it at every file.
timespec CoarseNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now;
}

long NsBetween(const timespec& from, const timespec& to) {
    return (to.tv_sec - from.tv_sec) * 1'000'000'000L + (to.tv_nsec - from.tv_nsec);
}

// Swallows every input event while the queue is emptied, keeping the keys.
class InputCatcher : public QObject {
  public:
    RunHold::Keys keys;

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                // Seen first on the native window, before any widget.
                keys.emplace_back(static_cast<QKeyEvent*>(event->clone()));
                return true;
            case QEvent::ShortcutOverride:
                event->accept();  // no shortcut of the blocked window takes the key
                return true;
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                return true;
            default:
                return false;
        }
    }
};

}  // namespace

void RunHold::Begin() {
    if (depth_++ == 0) {
        pumped_ = false;  // the first turn shows the busy pointer at once
    }
}

bool RunHold::End() {
    return depth_ > 0 && --depth_ == 0;
}

void RunHold::KeepResponsive() {
    if (depth_ == 0) {
        return;
    }
    const timespec now = CoarseNow();
    if (pumped_ && NsBetween(lastPump_, now) < kPumpIntervalNs) {
        return;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    pumped_ = true;
    lastPump_ = CoarseNow();
}

RunHold::Keys RunHold::TakeTypedKeys() {
    InputCatcher catcher;
    QCoreApplication::instance()->installEventFilter(&catcher);
    // The glib dispatcher looks at X events only once woken, and the input kept back woke
    // nobody: without this the keys would wait for the next event, behind the new window.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->wakeUp();
    }
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&catcher);
    return std::move(catcher.keys);
}

}  // namespace zv::qt
