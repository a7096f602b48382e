// The target of a re-stamp: one file or every file of a directory, with its checks.
#pragma once

#include <string>

#include "platform/dialog.h"
#include "platform/file_dialog.h"

namespace zv {

struct TargetState {
    std::string targetPath;
    std::string directory;  // ends with '/'
    std::string fileTitle;
    int fileMode = 0;
    int directoryMode = 0;
};

// The one filter entry of both file dialogs.
extern const FileFilter kAllFilesFilter;

// Empty the target path and file title, and fill record for choosing one target file.
void PrepareFileDialog(Dialog* owner, TargetState& target, OpenFileName& record);
// The same for choosing the target directory through any file in it.
void PrepareDirectoryDialog(Dialog* owner, TargetState& target, OpenFileName& record);
// Split the target path, show its current stamp and the target in the main dialog.
void InspectTarget(Dialog& mainDialog, TargetState& target);
// 1 when the target path (the Target field's text) may be re-stamped, 0 when refused.
int ValidateTarget(TargetState& target);

}  // namespace zv
