// The introduction dialog shown once before the main dialog exists.
#pragma once

#include "platform/dialog.h"
#include "state/app_state.h"

namespace zv {

// Ends with 1 for Continue and 0 for Exit; Escape keeps it open; About opens over it.
Answer IntroDialog(AppState& app, Dialog& dialog, const Message& message);

}  // namespace zv
