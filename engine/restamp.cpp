// Re-stamping one file, or every plain file of one directory, through one handle per file.
#include "engine/restamp.h"

#include <fcntl.h>

#include <string>

#include "engine/stamp_io.h"
#include "platform/dosfs/file_handle.h"
#include "platform/dosfs/find.h"
#include "platform/dosfs/prefetch.h"
#include "resources/ids.h"

namespace zv {
namespace {

using dosfs::FileHandle;
using dosfs::FsError;
using dosfs::FsResult;
using dosfs::FsStatus;

// Field caps of the New Date and New Time fields.
constexpr std::size_t kDateFieldCap = 10;
constexpr std::size_t kTimeFieldCap = 8;

// The steps after the open: the handle serves as the existence probe and as the file that is
// opened for reading, so every file is opened once.
int StampOpened(Dialog& dialog, FsResult<FileHandle>& file, StampEntry& entry) {
    if (!file.ok() || !file.value.ClearAttributes().ok()) {
        return 0;
    }
    entry.dateText = dialog.GetItemText(ids::kNewDateField, kDateFieldCap);
    entry.timeText = dialog.GetItemText(ids::kNewTimeField, kTimeFieldCap);
    StampFields fields;
    if (!ParseStampEntry(entry, fields)) {
        return 0;
    }
    const FsResult<dosfs::DosStamp> read = file.value.GetStamp();
    if (!read.ok()) {
        return 0;
    }
    const FileStamp merged = MergeStamp(ToFileStamp(read.value), entry, fields);
    return file.value.SetStamp(ToDosStamp(merged)).ok() ? 1 : 0;
}

void ShowEntryTexts(Dialog& dialog, const StampEntry& entry) {
    dialog.SetItemText(ids::kCurrentDateField, entry.dateText);
    dialog.SetItemText(ids::kCurrentTimeField, entry.timeText);
}

int RestampOpened(Dialog& dialog, FsResult<FileHandle>& file, StampEntry& entry) {
    if (!StampOpened(dialog, file, entry)) {
        return 0;
    }
    ShowEntryTexts(dialog, entry);
    return 1;
}

// A file opened ahead may have lost its name before its turn: removed, or replaced by another
// file under the same name. What the name holds at its turn is what a one-by-one run would have
// stamped, so the name is opened again and that file stamped; a name that is gone ends the run
// as a file that cannot be opened would, with the entry texts as they were. The check comes
// after the stamp, from the status the write read back, since the changes made to a file
// without a name are seen by nobody.
int RestampPrefetched(Dialog& dialog, FsResult<FileHandle>& file, const std::string& path,
                      dosfs::FileSystem fileSystem, StampEntry& entry) {
    const StampEntry before = entry;
    if (!StampOpened(dialog, file, entry)) {
        return 0;
    }
    if (!file.value.HasName()) {
        entry = before;
        // By its full path: the listing's own descriptor belongs to the prefetch thread.
        file = FileHandle::OpenAt(AT_FDCWD, path.c_str(), fileSystem);
        if (!StampOpened(dialog, file, entry)) {
            return 0;
        }
    }
    ShowEntryTexts(dialog, entry);
    return 1;
}

// The end of a listing, and at its start a missing directory, end a run normally; any other
// failure of the listing leaves the run incomplete.
bool EndsRunNormally(FsStatus status, bool atFirst) {
    if (status.error == FsError::NoMoreFiles) {
        return true;
    }
    return atFirst && (status.error == FsError::NotFound || status.error == FsError::BadPath);
}

}  // namespace

int RestampFile(Dialog& dialog, std::string_view targetPath, StampEntry& entry) {
    FsResult<FileHandle> file = FileHandle::Open(targetPath);
    return RestampOpened(dialog, file, entry);
}

int RestampDirectory(Dialog& dialog, std::string_view directory, StampEntry& entry,
                     std::string& targetPath) {
    std::string pattern(directory);
    pattern += "*.*";
    if (pattern.size() > dosfs::kMaxPathLength) {
        return 0;
    }
    dosfs::DirectoryFind find;
    FsStatus status =
        find.First(pattern, dosfs::attr::kReadOnly | dosfs::attr::kHidden | dosfs::attr::kSystem);
    const bool foundNone = !status.ok();
    int count = 0;
    if (status.ok()) {
        // Files are opened ahead, inside the listed directory and never through a link; every
        // change to them is made here, one file after the other.
        dosfs::PrefetchingFind found(find);
        while ((status = found.Next()).ok()) {
            if (directory.size() + found.Name().size() > dosfs::kMaxPathLength) {
                return 0;
            }
            targetPath.assign(directory);
            targetPath += found.Name();
            if (!RestampPrefetched(dialog, found.File(), targetPath, find.fileSystem(), entry)) {
                return 0;
            }
            ++count;
        }
    }
    if (!EndsRunNormally(status, foundNone)) {
        return 0;
    }
    const std::string message = "Total number of files re-stamped = " + std::to_string(count);
    dialog.MessageBox(message, kCountCaption, mb::kOk);
    return 1;
}

}  // namespace zv
