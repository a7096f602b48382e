// The open-file dialog's record, filled afresh before every use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

class Dialog;

namespace ofn {
inline constexpr unsigned kHideReadOnly = 0x00000004;
inline constexpr unsigned kNoChangeDir = 0x00000008;
inline constexpr unsigned kPathMustExist = 0x00000800;
inline constexpr unsigned kFileMustExist = 0x00001000;
}  // namespace ofn

// One filter entry: what the user reads and the pattern it stands for.
struct FileFilter {
    std::string_view description;
    std::string_view pattern;
};

// The record of the file dialog. The dialog writes the chosen full path into *file and, when
// fileTitle is given, the bare name into *fileTitle; each within its max (bytes, terminator
// included), a longer result counts as a failure.
struct OpenFileName {
    std::size_t structSize = 0;
    Dialog* owner = nullptr;
    const FileFilter* filter = nullptr;  // one entry
    std::string* customFilter = nullptr;
    std::size_t maxCustomFilter = 0;
    unsigned filterIndex = 0;
    std::string* file = nullptr;
    std::size_t maxFile = 0;
    std::string* fileTitle = nullptr;
    std::size_t maxFileTitle = 0;
    std::string_view initialDir;
    std::string_view title;
    unsigned flags = 0;
};

}  // namespace zv
