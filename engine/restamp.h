// Re-stamping one file, or every plain file of one directory, with the user's entry.
#pragma once

#include <string>
#include <string_view>

#include "engine/stamp.h"
#include "platform/dialog.h"

namespace zv {

inline constexpr const char* kCountCaption = "Directory Modification Complete";

// 1 when the file carries the new stamp, 0 otherwise. Reads the New Date and New Time fields of
// dialog into entry and, on success, shows them in its Current Date and Current Time fields.
int RestampFile(Dialog& dialog, std::string_view targetPath, StampEntry& entry);
// 1 when every plain file of directory was re-stamped and the count was shown, 0 when a file
// failed. targetPath receives the path of each file worked on.
int RestampDirectory(Dialog& dialog, std::string_view directory, StampEntry& entry,
                     std::string& targetPath);

}  // namespace zv
