// The file list of one drop.
#include "platform/qt/file_drop.h"

namespace zv::qt {

std::string QtFileDrop::Path(int index, std::size_t cap) const {
    if (finished_ || index < 0 || static_cast<std::size_t>(index) >= paths_.size()) {
        return {};
    }
    const std::string& path = paths_[static_cast<std::size_t>(index)];
    // A path cut short would name another file, so a path that does not fit is not given.
    return path.size() > cap ? std::string() : path;
}

void QtFileDrop::Finish() {
    finished_ = true;
    paths_.clear();
    paths_.shrink_to_fit();
}

}  // namespace zv::qt
