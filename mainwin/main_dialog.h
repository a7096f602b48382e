// The main dialog: target choice, entry options, Re-stamp, the options menu and Exit.
#pragma once

#include "platform/dialog.h"
#include "state/app_state.h"

namespace zv {

Answer MainDialog(AppState& app, Dialog& dialog, const Message& message);

}  // namespace zv
