// The time a drop on a window carries on X, which Qt reads past, and whether it can be used.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <optional>

class QWidget;

namespace zv::qt {

// What a drag onto a window has shown, in the server's milliseconds.
struct DragTimes {
    std::uint32_t entered = 0;              // the server's time when its XdndEnter arrived
    std::optional<std::uint32_t> position;  // the time its last XdndPosition named
    std::optional<std::uint32_t> drop;      // the time its XdndDrop named
};

// The time a request for the focus made for the drop carries: the drop's own when it lies
// between the drag's enter and the server's time now, else the last position's when that does,
// else now. A source may name a time of no clock the server keeps (one file manager sent one
// ten days old), which a manager would take as older than the user's last action elsewhere.
// The server's time wraps around, so "between" is taken in its order.
std::uint32_t FocusTimeForDrop(const DragTimes& drag, std::uint32_t now);

// Watches the XDND drags aimed at one top-level window for the times they name: the time of the
// user's action, which a request for the focus made for the drop must carry, as a manager
// refuses one older than the user's last action elsewhere (Qt would send the last time it saw).
class DropTimeWatch final : public QAbstractNativeEventFilter {
  public:
    explicit DropTimeWatch(const QWidget& window);
    ~DropTimeWatch() override;
    DropTimeWatch(const DropTimeWatch&) = delete;
    DropTimeWatch& operator=(const DropTimeWatch&) = delete;

    // The time for the latest drop's request for the focus; nothing when not on X or the server's
    // time could not be read.
    std::optional<unsigned long> Latest() const { return latest_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    std::optional<std::uint32_t> ServerTime() const;

    const QWidget& window_;
    std::uint32_t enterAtom_ = 0;
    std::uint32_t positionAtom_ = 0;
    std::uint32_t leaveAtom_ = 0;
    std::uint32_t dropAtom_ = 0;
    std::optional<DragTimes> drag_;
    std::optional<unsigned long> latest_;
};

}  // namespace zv::qt
