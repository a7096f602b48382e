// Re-stamping one file, or every plain file of one directory, through one pin per file.
#include "engine/restamp.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/stamp_io.h"
#include "platform/dosfs/file_handle.h"
#include "platform/dosfs/find.h"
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

// What the turns of one run share. Their entry texts are taken at every turn, and the same texts
// give the same answer, so they are checked again, and shown again, only once they have changed:
// nothing but the run changes the entry while it runs.
struct RunMemory {
    dosfs::LocalTimeCache times;
    const dosfs::KernelCalls& kernel = dosfs::SystemKernelCalls();
    bool checked = false;  // checkResult and checkedFields answer the entry's texts
    int checkResult = 0;
    StampFields checkedFields;
    bool shown = false;  // the Current fields show the entry's texts

    void EntryChanged() {
        checked = false;
        shown = false;
    }

    const StampFields* Check(const StampEntry& entry) {
        if (!checked) {
            checkResult = ParseStampEntry(entry, checkedFields);
            checked = true;
        }
        return checkResult ? &checkedFields : nullptr;
    }

    void Show(Dialog& dialog, const StampEntry& entry) {
        if (!shown) {
            dialog.SetItemText(ids::kCurrentDateField, entry.dateText);
            dialog.SetItemText(ids::kCurrentTimeField, entry.timeText);
            shown = true;
        }
    }
};

// The entry as it was before a turn changed it, for a turn that must leave it so.
using SavedEntry = std::optional<StampEntry>;

// This turn's New Date and New Time texts into entry; saved keeps the entry it replaced.
void TakeEntryTexts(Dialog& dialog, StampEntry& entry, RunMemory& memory, SavedEntry& saved) {
    std::string date = dialog.GetItemText(ids::kNewDateField, kDateFieldCap);
    std::string time = dialog.GetItemText(ids::kNewTimeField, kTimeFieldCap);
    if (date == entry.dateText && time == entry.timeText) {
        return;
    }
    if (!saved) {
        saved = entry;
    }
    entry.dateText = std::move(date);
    entry.timeText = std::move(time);
    memory.EntryChanged();
}

// The steps after the open: the handle serves as the existence probe and as the file that is
// opened for reading, so every file is pinned once. The stamp merged is the one the file had when
// its turn began, which the attribute step keeps up to date.
int StampOpened(Dialog& dialog, FsResult<FileHandle>& file, StampEntry& entry, RunMemory& memory,
                SavedEntry& saved) {
    if (!file.ok() || !file.value.ClearAttributes().ok()) {
        return 0;
    }
    TakeEntryTexts(dialog, entry, memory, saved);
    const StampFields* fields = memory.Check(entry);
    if (fields == nullptr) {
        return 0;
    }
    const FsResult<dosfs::DosStamp> read = file.value.GetStamp();
    if (!read.ok()) {
        return 0;
    }
    const FileStamp merged = MergeStamp(ToFileStamp(read.value), entry, *fields);
    return file.value.SetStamp(ToDosStamp(merged)).ok() ? 1 : 0;
}

// Stamps the file open() gives, so that the change is decided from the file as it stands then.
// Should it lose its name while it is worked on (removed, or replaced by another file under the
// name), what the name then holds is what a one-by-one run would have stamped: the name is opened
// again and that file stamped, and a name that is gone fails as a file that cannot be opened
// would, with the entry texts as they were. A file that loses its name a second time fails so
// too: no success is ever reported for a file that nobody can see. isNamed(file) says whether
// the name still holds the file just stamped.
template <class OpenFile, class IsNamed>
int StampByName(Dialog& dialog, StampEntry& entry, RunMemory& memory, const OpenFile& open,
                const IsNamed& isNamed) {
    SavedEntry saved;
    for (int attempt = 0; attempt < 2; ++attempt) {
        FsResult<FileHandle> file = open();
        if (!StampOpened(dialog, file, entry, memory, saved)) {
            return 0;
        }
        if (isNamed(file.value)) {
            memory.Show(dialog, entry);
            return 1;
        }
        if (saved) {
            entry = *saved;
            memory.EntryChanged();
        }
    }
    return 0;
}

// A found file is opened at its turn, inside the listed directory and never through a link. Its
// name is checked from the status the write read back, since the changes made to a file without
// a name are seen by nobody.
int RestampFound(Dialog& dialog, const dosfs::DirectoryFind& find, RunMemory& memory,
                 StampEntry& entry) {
    return StampByName(
        dialog, entry, memory,
        [&] {
            return FileHandle::OpenAt(find.DirectoryFd(), find.Name().c_str(), find.fileSystem(),
                                      memory.kernel, &memory.times);
        },
        [](const FileHandle& file) { return file.HasName(); });
}

}  // namespace

// A single file is held to its name as a found one is; its name may also be a link, so the name
// is asked which file it names now.
int RestampFile(Dialog& dialog, std::string_view targetPath, StampEntry& entry) {
    RunMemory memory;
    return StampByName(
        dialog, entry, memory, [&] { return FileHandle::Open(targetPath); },
        [&](const FileHandle& file) { return file.IsNamedBy(targetPath); });
}

int RestampDirectory(Dialog& dialog, std::string_view directory, StampEntry& entry,
                     std::string& targetPath) {
    std::string pattern(directory);
    pattern += "*.*";
    if (pattern.size() > dosfs::kMaxPathLength) {
        return 0;
    }
    dosfs::DirectoryFind find;
    RunMemory memory;
    FsStatus status =
        find.First(pattern, dosfs::attr::kReadOnly | dosfs::attr::kHidden | dosfs::attr::kSystem);
    // A find first that finds nothing, whatever the reason, ends the run with the count 0, as
    // the end of the listing does; a listing that fails after a file was found leaves the run
    // incomplete.
    const bool foundAny = status.ok();
    int count = 0;
    for (; status.ok(); status = find.Next()) {
        if (directory.size() + find.Name().size() > dosfs::kMaxPathLength) {
            return 0;
        }
        // Every path of the run shares the directory's part.
        if (count == 0) {
            targetPath.assign(directory);
        } else {
            targetPath.resize(directory.size());
        }
        targetPath += find.Name();
        dialog.KeepResponsive();
        if (!RestampFound(dialog, find, memory, entry)) {
            return 0;
        }
        ++count;
    }
    if (foundAny && status.error != FsError::NoMoreFiles) {
        return 0;
    }
    const std::string message = "Total number of files re-stamped = " + std::to_string(count);
    dialog.MessageBox(message, kCountCaption, mb::kOk);
    return 1;
}

}  // namespace zv
