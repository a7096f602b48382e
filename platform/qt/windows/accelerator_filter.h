// Keys of the accelerator table, taken application-wide before any widget sees them.
#pragma once

#include <QObject>
#include <functional>
#include <span>
#include <vector>

#include "platform/services.h"

class QKeyEvent;
class QWidget;

namespace zv::qt {

// The entry that key matches with exactly its listed modifiers, or nullptr.
const AcceleratorEntry* MatchAccelerator(std::span<const AcceleratorEntry> table,
                                         const QKeyEvent& key);

// Installed on the application. A key of the table pressed in the target's window, while no
// modal window or popup of the program is up, becomes target(command): a focused line edit
// claims Ctrl+X and Ctrl+H at the shortcut-override step, so the filter claims the key there
// first and runs the command when the key press itself arrives.
class AcceleratorFilter : public QObject {
  public:
    // The target's window, or nullptr when there is no target (or it is gone).
    using TargetWindow = std::function<QWidget*()>;
    using RunCommand = std::function<void(int command)>;

    AcceleratorFilter(TargetWindow targetWindow, RunCommand run)
        : targetWindow_(std::move(targetWindow)), run_(std::move(run)) {}

    void SetTable(std::span<const AcceleratorEntry> table) {
        table_.assign(table.begin(), table.end());
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TargetWindow targetWindow_;
    RunCommand run_;
    std::vector<AcceleratorEntry> table_;
};

}  // namespace zv::qt
