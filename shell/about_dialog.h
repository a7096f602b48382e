// The About dialog and its opening over the window that asks for it.
#pragma once

#include "platform/dialog.h"
#include "state/app_state.h"

namespace zv {

// Hides the window that opened it while it shows; ends with 1 for OK and 0 for Escape.
Answer AboutDialog(AppState& app, Dialog& dialog, const Message& message);
// Runs the About dialog over owner, which it hides meanwhile; then focuses owner's button 3001.
void OpenAboutDialog(AppState& app, Dialog& owner);

}  // namespace zv
