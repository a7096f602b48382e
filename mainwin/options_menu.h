// The right-click options menu, its six option toggles and Help.
#pragma once

#include "platform/dialog.h"
#include "state/app_state.h"

namespace zv {

inline constexpr const char kHelpFile[] = "zarvelin.hlp";

// Builds the menu into app.optionsMenu; leaves it null when the platform cannot create one.
void BuildOptionsMenu(AppState& app);
// Commands 103 to 106, 108 and 109: flips the option and its check mark; always on Top also
// restacks the main dialog at once.
void ToggleOption(AppState& app, Dialog& mainDialog, int command);
// Command 101: the help file's contents on behalf of the main dialog; the outcome is ignored.
void ShowHelpContents(AppState& app, Dialog& mainDialog);

}  // namespace zv
