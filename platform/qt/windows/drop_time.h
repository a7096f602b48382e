// The time a drop on a window carries on X, which Qt reads past.
#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <optional>

class QWidget;

namespace zv::qt {

// Watches the XDND drops aimed at one top-level window for the time each names: the time of the
// user's action, which a request for the focus made for the drop must carry, as a manager
// refuses one older than the user's last action elsewhere (Qt would send the last time it saw).
class DropTimeWatch final : public QAbstractNativeEventFilter {
  public:
    explicit DropTimeWatch(const QWidget& window);
    ~DropTimeWatch() override;
    DropTimeWatch(const DropTimeWatch&) = delete;
    DropTimeWatch& operator=(const DropTimeWatch&) = delete;

    // The latest drop's time; nothing when no drop named one, or not on X.
    std::optional<unsigned long> Latest() const { return latest_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    const QWidget& window_;
    std::uint32_t dropAtom_ = 0;
    std::optional<unsigned long> latest_;
};

}  // namespace zv::qt
