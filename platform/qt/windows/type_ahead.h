// Keys typed (and clicks made) while a modal window of the program closes: they go where the
// focus goes after it, once the program has done what it does when the window closes.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <memory>

namespace zv::qt {

// How long the held keys wait for a window to get the focus before they go on all the same: the
// window manager may never give it.
inline constexpr int kTypeAheadWaitMs = 2000;
inline constexpr int kTypeAheadStepMs = 20;

// Installed on the application. A person types on without waiting for the window manager, and
// the window system hands each key to the window that had the focus when it was typed: keys
// behind a dialog's closing key reach the closed dialog, and those typed before the window
// manager has given the focus back reach no window of the program at all. So when a modal window
// closes, the program takes the keyboard before the closing one goes, until the window manager
// has given the window that comes next the focus; and every key and click from then on is held
// until the program is back in an event loop. The held keys then go, in the order typed, to the
// window that has the focus by then, and each click, in its turn among them, where it was made.
class TypeAhead final : public QObject, public QAbstractNativeEventFilter {
  public:
    TypeAhead();
    ~TypeAhead() override;
    TypeAhead(const TypeAhead&) = delete;
    TypeAhead& operator=(const TypeAhead&) = delete;

    // closing is about to be hidden; next (its owner, maybe just shown again) takes the keys.
    void ModalClosing(QWidget* closing, QWidget* next);
    // What the program does next is still to come (a command posted by a menu): the keys typed
    // meanwhile wait for it, and then go to next.
    void HoldFor(QWidget* next);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    void HandFocus(QWidget* closing);
    void Step();
    void Stop();

    QTimer step_;
    bool holding_ = false;
    bool grabbed_ = false;  // the keyboard, until the window manager has given the focus
    QPointer<QWidget> next_;
    QPointer<QWidget> closing_;
    int closingLevel_ = 0;  // the event loop level the closing window's loop runs at
    struct Held {
        bool click;                // else a key, which goes to the focus
        QPointer<QWindow> window;  // where the click was made
        std::unique_ptr<QEvent> event;
    };
    std::deque<Held> held_;
    int waitedMs_ = 0;
};

}  // namespace zv::qt
