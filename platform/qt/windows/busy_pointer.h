// The busy pointer over every window of the program, for a run that takes no input.
#pragma once

namespace zv::qt {

// Begin and End nest. The change reaches the display at once, without running the event loop,
// which the run that follows lets run only between its turns.
class BusyPointer {
  public:
    BusyPointer() = default;
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    void Begin();
    void End();
    bool Shown() const { return depth_ > 0 && !lifted_; }

    // While a prompt waits for an answer the pointer has its normal shapes again.
    class Lift {
      public:
        explicit Lift(BusyPointer& pointer);
        ~Lift();
        Lift(const Lift&) = delete;
        Lift& operator=(const Lift&) = delete;

      private:
        BusyPointer& pointer_;
        bool lifted_ = false;
    };

  private:
    void Apply(bool busy);

    int depth_ = 0;
    bool lifted_ = false;
};

}  // namespace zv::qt
