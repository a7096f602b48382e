// The program's records, one value created by WinMain and reachable from every procedure.
#pragma once

#include <memory>

#include "engine/stamp.h"
#include "engine/target.h"
#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/services.h"
#include "state/settings_location.h"

namespace zv {

// Six flags, 0 or 1, named by their keys in the settings file.
struct Options {
    int prompt = 0;        // PROMPT
    int top = 0;           // TOP
    int minStart = 0;      // MINSTART
    int winPosSave = 0;    // WINPSAVE
    int lastFileSave = 0;  // LASTFILESAVE
    int stampSave = 0;     // STAMPSAVE
};

// Top-left corner of the minimised main dialog's icon.
struct IconPosition {
    int x = 8;   // MINX
    int y = 15;  // MINY
};

// The main dialog's remembered edit selections (Target, New Date, New Time).
struct MainDialogSelections {
    EditSelection target;
    EditSelection newDate;
    EditSelection newTime;
};

struct AppState {
    explicit AppState(WindowSystem& ws) : platform(ws) {}

    WindowSystem& platform;
    Options options;
    IconPosition iconPosition;
    StampEntry entry;
    TargetState target;
    OpenFileName fileDialog;
    MainDialogSelections selections;
    SettingsLocation settings;

    Dialog* mainDialog = nullptr;            // null before creation and after Exit
    std::unique_ptr<PopupMenu> optionsMenu;  // null when building it failed
    LibraryHandle controlLibrary = 0;
    Dialog* windowToHide = nullptr;
};

}  // namespace zv
