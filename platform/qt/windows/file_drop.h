// The file list of one drop, as a dialog procedure reads it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"

class QMimeData;

namespace zv::qt {

// The local files of a text/uri-list (RFC 2483) as the bytes of their paths, percent escapes
// decoded byte for byte, in the order given. Other schemes, other hosts and paths holding a NUL
// are left out.
std::vector<std::string> LocalFilesOfUriList(std::string_view list);

// Local files of a drop as the bytes of their paths, in the order given; other URLs are left out.
std::vector<std::string> LocalFilesOf(const QMimeData* mime);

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
