// The main dialog's commands that choose a target and re-stamp it.
#pragma once

#include "platform/dialog.h"
#include "state/app_state.h"

namespace zv {

// The longest path text the Target field and a drop may hand over (the platform's path limit).
inline constexpr std::size_t kPathTextMax = 4095;

// Both modes off, the Target and current-stamp fields empty, both target boxes unchecked.
void ClearTarget(AppState& app, Dialog& dialog);
// The File (3151) and Directory (3152) check boxes: a file dialog, then the inspection.
void ChooseFile(AppState& app, Dialog& dialog);
void ChooseDirectory(AppState& app, Dialog& dialog);
// A path handed over by a drop becomes the single-file target.
void TakeDroppedFile(AppState& app, Dialog& dialog, const std::string& path);
// Button 3001: checks the Target field's text, confirms, and re-stamps.
void RestampCommand(AppState& app, Dialog& dialog);

}  // namespace zv
