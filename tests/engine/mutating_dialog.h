// A scripted dialog that changes files while the run reads its entry: the one hook into a run.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "resources/ids.h"
#include "tests/support/fake_dialog.h"

namespace zv::test {

// Runs change while the run reads the New Date field for the at-th time (0 for the first file).
class MutatingDialog final : public FakeDialog {
  public:
    MutatingDialog(std::size_t at, std::function<void()> change)
        : at_(at), change_(std::move(change)) {}

    std::string GetItemText(int id, std::size_t cap) const override {
        if (id == ids::kNewDateField && reads_++ == at_) {
            change_();
        }
        return FakeDialog::GetItemText(id, cap);
    }

  private:
    std::size_t at_;
    std::function<void()> change_;
    mutable std::size_t reads_ = 0;
};

}  // namespace zv::test
