// The file list of one drop, as a dialog procedure reads it.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog.h"

namespace zv::qt {

class QtFileDrop final : public FileDrop {
  public:
    explicit QtFileDrop(std::vector<std::string> paths) : paths_(std::move(paths)) {}

    int Count() const override { return finished_ ? 0 : static_cast<int>(paths_.size()); }
    std::string Path(int index, std::size_t cap) const override;
    // Releases the list; reading after it finds nothing.
    void Finish() override;
    bool Finished() const { return finished_; }

  private:
    std::vector<std::string> paths_;
    bool finished_ = false;
};

}  // namespace zv::qt
