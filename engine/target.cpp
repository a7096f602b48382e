// The target's file dialogs, its inspection and the checks that begin every re-stamp.
#include "engine/target.h"

#include <string_view>

#include "engine/stamp_io.h"
#include "platform/dosfs/file_handle.h"
#include "platform/dosfs/find.h"
#include "resources/ids.h"

namespace zv {

// The header's extern declaration gives this constant external linkage. Records keep its address,
// so it must have static lifetime.
const FileFilter kAllFilesFilter{"All Files (*.*)", "*.*"};

namespace {

using dosfs::kMaxPathLength;

// The dialogs' path buffers hold the platform's longest path and its terminator.
constexpr std::size_t kPathBufferSize = kMaxPathLength + 1;
constexpr std::string_view kAllFilesPattern = "*.*";

void PrepareRecord(Dialog* owner, TargetState& target, OpenFileName& record,
                   std::string_view title) {
    // The record is rebuilt from its defaults at each call, so nothing from an earlier dialog
    // remains. It then points into target, which must outlive the record and stay at its address.
    target.targetPath.clear();
    target.fileTitle.clear();
    record = OpenFileName{};
    record.structSize = sizeof(OpenFileName);
    record.owner = owner;
    record.filter = &kAllFilesFilter;
    record.filterIndex = 1;
    record.file = &target.targetPath;
    record.maxFile = kPathBufferSize;
    record.initialDir = target.directory;
    record.title = title;
    record.flags = ofn::kHideReadOnly | ofn::kPathMustExist | ofn::kFileMustExist;
}

// Directory up to and including the last '/', title after it; a file in the root gives "/".
void SplitTargetPath(TargetState& target) {
    // "/data/a.txt" splits into "/data/" and "a.txt". Without a slash the directory is empty and
    // the whole path becomes the title.
    const std::size_t slash = target.targetPath.rfind('/');
    if (slash == std::string::npos) {
        target.directory.clear();
        target.fileTitle = target.targetPath;
        return;
    }
    // The slash stays on the directory, so a file name or "*.*" can be appended directly.
    target.directory = target.targetPath.substr(0, slash + 1);
    target.fileTitle = target.targetPath.substr(slash + 1);
}

// Reads and shows the stamp; false when the target cannot be opened or its stamp read.
bool ShowCurrentStamp(Dialog& mainDialog, const TargetState& target) {
    // Both fields are written only once the open and the read have succeeded, so a failure here
    // leaves them as they were and InspectTarget clears them.
    const dosfs::FsResult<dosfs::FileHandle> file = dosfs::FileHandle::Open(target.targetPath);
    if (!file.ok()) {
        return false;
    }
    const dosfs::FsResult<dosfs::DosStamp> stamp = file.value.GetStamp();
    if (!stamp.ok()) {
        return false;
    }
    const StampTexts texts = FormatStamp(ToFileStamp(stamp.value));
    mainDialog.SetItemText(ids::kCurrentDateField, texts.date);
    mainDialog.SetItemText(ids::kCurrentTimeField, texts.time);
    return true;
}

// Dropping both modes matters to InspectTarget as well: its later test of directoryMode then takes
// the single-file branch.
void ClearInspection(Dialog& mainDialog, TargetState& target) {
    mainDialog.SetItemText(ids::kCurrentDateField, "");
    mainDialog.SetItemText(ids::kCurrentTimeField, "");
    target.fileMode = 0;
    target.directoryMode = 0;
}

}  // namespace

void PrepareFileDialog(Dialog* owner, TargetState& target, OpenFileName& record) {
    PrepareRecord(owner, target, record, "Select a Target File for re-Stamping");
    record.fileTitle = &target.fileTitle;
    record.maxFileTitle = kPathBufferSize;
}

// No title buffer is handed over here; the file title comes from SplitTargetPath when the chosen
// path is inspected.
void PrepareDirectoryDialog(Dialog* owner, TargetState& target, OpenFileName& record) {
    PrepareRecord(owner, target, record,
                  "Select any File to choose the Target Directory for re-Stamping");
}

void InspectTarget(Dialog& mainDialog, TargetState& target) {
    SplitTargetPath(target);
    // The directory with "*.*" needs three more characters than the directory alone, and
    // RestampDirectory refuses a longer pattern too.
    const bool displayFits = target.directory.size() + kAllFilesPattern.size() <= kMaxPathLength;
    // The stamp is shown first, so a directory whose pattern is too long has its Current fields
    // filled and then emptied again.
    if (!ShowCurrentStamp(mainDialog, target) || (target.directoryMode && !displayFits)) {
        ClearInspection(mainDialog, target);
    }
    // After a failure the field shows the path the confirmation will name, not an older one.
    if (target.directoryMode) {
        mainDialog.SetItemText(ids::kTargetField, target.directory + std::string(kAllFilesPattern));
    } else {
        mainDialog.SetItemText(ids::kTargetField, target.targetPath);
    }
}

int ValidateTarget(TargetState& target) {
    // A reference to targetPath, not a copy: the assignment in the directory branch changes text
    // too, so the search has to use it before that.
    const std::string& text = target.targetPath;
    // The limit itself is allowed; anything under three characters is refused, and the next test
    // refuses a text of spaces alone.
    if (text.empty() || text.size() < 3 || text.size() > kMaxPathLength) {
        return 0;
    }
    if (text.find_first_not_of(' ') == std::string::npos) {
        return 0;
    }
    if (target.directoryMode) {
        dosfs::DirectoryFind find;
        const unsigned mask = dosfs::attr::kReadOnly | dosfs::attr::kHidden | dosfs::attr::kSystem;
        // Name() is read only after First has succeeded. The path is measured with the found name,
        // which may be longer than the pattern it replaces.
        if (!find.First(text, mask).ok() ||
            target.directory.size() + find.Name().size() > kMaxPathLength) {
            return 0;
        }
        target.targetPath = target.directory + find.Name();
    }
    return dosfs::ProbeFile(target.targetPath).ok() ? 1 : 0;
}

}  // namespace zv
