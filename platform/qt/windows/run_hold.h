// What a long run on the GUI thread holds back, and what it still lets through between its turns.
#pragma once

#include <QKeyEvent>
#include <ctime>
#include <memory>
#include <vector>

namespace zv::qt {

// While a run is under way the windows repaint and answer the window manager (its ping among
// them), every ~20 ms, but the user's keys and clicks stay queued. Begin and End nest.
class RunHold {
  public:
    using Keys = std::vector<std::unique_ptr<QKeyEvent>>;

    void Begin();
    bool End();  // true when the outermost run ended
    bool UnderWay() const { return depth_ > 0; }

    // Processes what is waiting, input aside, unless that was done a moment ago.
    void KeepResponsive();
    // Empties the queue of what was typed and clicked during the run, for a window that comes
    // up at its end: the keys are returned for that window; clicks, aimed at windows that it
    // now blocks, are dropped, as they would be a moment later.
    Keys TakeTypedKeys();

  private:
    int depth_ = 0;
    bool pumped_ = false;
    timespec lastPump_{};
};

}  // namespace zv::qt
