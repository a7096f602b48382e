// The settings file: read once after the main dialog is shown, written once at Exit.
#pragma once

#include "platform/dialog.h"
#include "state/app_state.h"

namespace zv {

// A start from a terminal's file, found through the current directory at each access; the
// AppState's settings location says which file a run uses.
inline constexpr const char kSettingsFile[] = "./ZARVELIN.INI";

// Applies the options (with their menu check marks), the window placement and stacking, the
// icon position, a minimised start, the last directory and the last entry texts.
void LoadSettings(AppState& app, Dialog& mainDialog);
// Writes the options and, as they ask, the window values, the directory and the entry texts.
// Nothing is reported: a file that cannot be written loses this run's settings.
void SaveSettings(AppState& app, Dialog& mainDialog);

}  // namespace zv
