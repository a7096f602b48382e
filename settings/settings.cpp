// LoadSettings and SaveSettings: the settings file read at start-up and written at Exit.
#include "settings/settings.h"

#include <climits>
#include <string>

#include "platform/profile/profile.h"
#include "resources/ids.h"
#include "settings/screen_fit.h"
#include "settings/settings_folder.h"
#include "settings/settings_table.h"

namespace zv {
namespace {

// The platform path limit, terminator excluded. A longer directory is refused, not cut.
constexpr std::size_t kPathTextMax = PATH_MAX - 1;
// A window this narrow is taken to be minimised to its icon.
constexpr int kMinimisedWidthBelow = 100;

// A folder that is someone else's is read as holding no file (an empty name reads as missing).
std::string FileToRead(const AppState& app) {
    return CheckSettingsFolder(app.settings) == FolderUse::Refused ? std::string()
                                                                   : app.settings.file;
}

int ReadInt(const ProfileSnapshot& file, SettingKey id, int defaultValue) {
    const Setting& row = SettingFor(id);
    return file.GetInt(row.section, row.key, defaultValue);
}

std::string ReadText(const ProfileSnapshot& file, SettingKey id, std::string_view defaultValue,
                     std::size_t cap) {
    const Setting& row = SettingFor(id);
    return file.GetString(row.section, row.key, defaultValue, cap);
}

// Any value but 0 turns the flag on; its menu item follows.
int ReadFlag(AppState& app, const ProfileSnapshot& file, SettingKey id) {
    const Setting& row = SettingFor(id);
    const int flag = ReadInt(file, id, row.defaultNumber) != 0 ? 1 : 0;
    if (app.optionsMenu) {
        app.optionsMenu->CheckItem(row.menuCommand, flag != 0);
    }
    return flag;
}

int PositiveOr(int value, int fallback) {
    return value > 0 ? value : fallback;
}

void LoadPlacement(AppState& app, const ProfileSnapshot& file, Dialog& mainDialog) {
    const Rect current = mainDialog.WindowRect();
    const int x = ReadInt(file, SettingKey::X, current.left);
    const int y = ReadInt(file, SettingKey::Y, current.top);
    // A size the window could not have keeps the template's, for that dimension alone.
    const int width = PositiveOr(ReadInt(file, SettingKey::H, 0), current.right - current.left);
    const int height = PositiveOr(ReadInt(file, SettingKey::V, 0), current.bottom - current.top);
    app.iconPosition.x =
        ReadInt(file, SettingKey::MinX, SettingFor(SettingKey::MinX).defaultNumber);
    app.iconPosition.y =
        ReadInt(file, SettingKey::MinY, SettingFor(SettingKey::MinY).defaultNumber);

    // Anyone may leave a file where the program starts: a size beyond the screen would have the
    // window system allocate for it, and a window off every screen cannot be reached.
    const WindowPlacement placed =
        FitToScreens({x, y, width, height}, current, mainDialog.ScreenRects());

    app.options.winPosSave = ReadFlag(app, file, SettingKey::WinPosSave);
    app.options.top = ReadFlag(app, file, SettingKey::Top);
    mainDialog.SetWindowPos(app.options.top ? InsertAfter::Topmost : InsertAfter::Top, placed.x,
                            placed.y, placed.width, placed.height, swp::kShowWindow);

    app.options.minStart = ReadFlag(app, file, SettingKey::MinStart);
    if (app.options.minStart) {
        mainDialog.SendSysCommand(SysCommand::Minimize);
    }
}

void LoadDirectory(AppState& app, const ProfileSnapshot& file, Dialog& mainDialog) {
    app.target.directory.clear();
    app.options.lastFileSave = ReadFlag(app, file, SettingKey::LastFileSave);
    if (!app.options.lastFileSave) {
        return;
    }
    // Read past the limit so that a value over it shows as such instead of arriving cut.
    const std::string directory =
        ReadText(file, SettingKey::FileDirectoryName,
                 SettingFor(SettingKey::FileDirectoryName).defaultText, kPathTextMax + 4);
    if (!directory.empty() && directory.size() <= kPathTextMax) {
        app.target.directory = directory;
    }
    mainDialog.SetItemText(ids::kTargetField, app.target.directory);
}

void LoadEntry(AppState& app, const ProfileSnapshot& file, Dialog& mainDialog) {
    app.options.stampSave = ReadFlag(app, file, SettingKey::StampSave);
    StampEntry& entry = app.entry;
    if (!app.options.stampSave) {
        entry.newDate = 0;
        entry.newTime = 0;
        app.target.fileMode = 0;
        app.target.directoryMode = 0;
        for (int box : {ids::kFileCheckBox, ids::kDirectoryCheckBox, ids::kNewDateCheckBox,
                        ids::kNewTimeCheckBox}) {
            mainDialog.CheckButton(box, false);
        }
        return;
    }
    std::string text = ReadText(file, SettingKey::DateStamp, entry.dateText, kEntryTextMax);
    if (!text.empty()) {
        entry.dateText = std::move(text);
    }
    text = ReadText(file, SettingKey::TimeStamp, entry.timeText, kEntryTextMax);
    if (!text.empty()) {
        entry.timeText = std::move(text);
    }
    mainDialog.SetItemText(ids::kNewDateField, entry.dateText);
    mainDialog.SetItemText(ids::kNewTimeField, entry.timeText);
    entry.newDate = 1;
    entry.newTime = 1;
    mainDialog.CheckButton(ids::kNewDateCheckBox, true);
    mainDialog.CheckButton(ids::kNewTimeCheckBox, true);
}

void Write(ProfileBatch& batch, SettingKey id, std::string_view value) {
    const Setting& row = SettingFor(id);
    batch.Write(row.section, row.key, value);
}

void WriteFlag(ProfileBatch& batch, SettingKey id, int flag) {
    Write(batch, id, flag ? "1" : "0");
}

void SavePlacement(AppState& app, Dialog& mainDialog, ProfileBatch& batch) {
    Rect rect = mainDialog.WindowRect();
    if (rect.right - rect.left < kMinimisedWidthBelow) {
        // The main dialog records the icon's corner as it restores.
        mainDialog.SendSysCommand(SysCommand::Restore);
        rect = mainDialog.WindowRect();
    }
    Write(batch, SettingKey::X, std::to_string(rect.left));
    Write(batch, SettingKey::Y, std::to_string(rect.top));
    Write(batch, SettingKey::H, std::to_string(rect.right - rect.left));
    Write(batch, SettingKey::V, std::to_string(rect.bottom - rect.top));
    Write(batch, SettingKey::MinX, std::to_string(app.iconPosition.x));
    Write(batch, SettingKey::MinY, std::to_string(app.iconPosition.y));
}

}  // namespace

void LoadSettings(AppState& app, Dialog& mainDialog) {
    mainDialog.Update();
    // Read once: every key comes from the same text, however the file changes meanwhile.
    const ProfileSnapshot file(FileToRead(app));
    app.options.prompt = ReadFlag(app, file, SettingKey::Prompt);
    LoadPlacement(app, file, mainDialog);
    LoadDirectory(app, file, mainDialog);
    LoadEntry(app, file, mainDialog);
    mainDialog.Update();
}

void SaveSettings(AppState& app, Dialog& mainDialog) {
    // A folder that may not be used loses this run's settings, as an unwritable file does.
    if (!MakeSettingsFolder(app.settings)) {
        return;
    }
    // One atomic replace for the whole save, so the file never holds half of this run. The
    // configuration folder's file is the user's alone when the program makes it; one in the
    // current directory is made as other programs make files there.
    ProfileBatch batch(app.settings.file, app.settings.folder.empty() ? NewFileAccess::AsUmaskLeaves
                                                                      : NewFileAccess::OwnerOnly);
    const Options& options = app.options;
    WriteFlag(batch, SettingKey::Prompt, options.prompt);
    WriteFlag(batch, SettingKey::Top, options.top);
    WriteFlag(batch, SettingKey::MinStart, options.minStart);
    WriteFlag(batch, SettingKey::WinPosSave, options.winPosSave);
    // Where windows cannot be measured, the saved positions stay as they were rather than
    // being overwritten with meaningless values.
    if (options.winPosSave && app.platform.CanPlaceWindows()) {
        SavePlacement(app, mainDialog, batch);
    }
    WriteFlag(batch, SettingKey::LastFileSave, options.lastFileSave);
    if (options.lastFileSave) {
        Write(batch, SettingKey::FileDirectoryName, app.target.directory);
    }
    WriteFlag(batch, SettingKey::StampSave, options.stampSave);
    if (options.stampSave) {
        Write(batch, SettingKey::DateStamp, app.entry.dateText);
        Write(batch, SettingKey::TimeStamp, app.entry.timeText);
    }
    // Nothing is reported: a file that cannot be written loses this run's settings.
    batch.Commit();
}

}  // namespace zv
