// Choosing the target through the file dialogs or a drop, and the Re-stamp command.
#include "mainwin/target_commands.h"

#include <string>

#include "engine/restamp.h"
#include "engine/target.h"
#include "platform/services.h"
#include "resources/ids.h"

namespace zv {
namespace {

constexpr const char kConfirmCaption[] = "Confirm Date/Time-Stamp Modification";
constexpr const char kDirectoryQuestion[] =
    "You have selected to modify the date- & time-stamping\n"
    "information for ALL files in the selected directory.\n\n"
    "Are you absolutely sure that this is what you want?";
constexpr unsigned kQuestionStyle = mb::kIconQuestion | mb::kYesNo;

std::string FileQuestion(const std::string& fileTitle) {
    std::string text = "You have selected to modify the date- & time-stamping\n";
    text += "information for the following file:\n\n";
    text += fileTitle;
    text += "\n\nAre you absolutely sure that this is what you want?";
    return text;
}

void ShowTargetChecks(AppState& app, Dialog& dialog) {
    dialog.CheckButton(ids::kFileCheckBox, app.target.fileMode == 1);
    dialog.CheckButton(ids::kDirectoryCheckBox, app.target.directoryMode == 1);
}

void ClearStampFields(Dialog& dialog) {
    dialog.SetItemText(ids::kCurrentDateField, "");
    dialog.SetItemText(ids::kCurrentTimeField, "");
}

// After a failed inspection the Target field shows the path that was chosen, so that it agrees
// with the file title and the next Re-stamp refuses it.
void Inspect(AppState& app, Dialog& dialog) {
    InspectTarget(dialog, app.target);
    if (app.target.fileMode == 0 && app.target.directoryMode == 0) {
        dialog.SetItemText(ids::kTargetField, app.target.targetPath);
    }
}

// A cancelled or failed file dialog discards the target shown so far; only the dialog's own mode
// flag is cleared.
void DropChoice(Dialog& dialog, int& modeFlag) {
    modeFlag = 0;
    dialog.SetItemText(ids::kTargetField, "");
    ClearStampFields(dialog);
    dialog.CheckButton(ids::kFileCheckBox, false);
    dialog.CheckButton(ids::kDirectoryCheckBox, false);
}

}  // namespace

void ClearTarget(AppState& app, Dialog& dialog) {
    app.target.fileMode = 0;
    app.target.directoryMode = 0;
    dialog.SetItemText(ids::kTargetField, "");
    ClearStampFields(dialog);
    ShowTargetChecks(app, dialog);
}

void ChooseFile(AppState& app, Dialog& dialog) {
    PrepareFileDialog(&dialog, app.target, app.fileDialog);
    if (!app.platform.GetOpenFileName(app.fileDialog) || app.target.targetPath.empty()) {
        DropChoice(dialog, app.target.fileMode);
        return;
    }
    app.target.fileMode = 1;
    app.target.directoryMode = 0;
    dialog.CheckButton(ids::kDirectoryCheckBox, false);
    Inspect(app, dialog);
    dialog.CheckButton(ids::kFileCheckBox, app.target.fileMode == 1);
}

void ChooseDirectory(AppState& app, Dialog& dialog) {
    PrepareDirectoryDialog(&dialog, app.target, app.fileDialog);
    if (!app.platform.GetOpenFileName(app.fileDialog) || app.target.targetPath.empty()) {
        DropChoice(dialog, app.target.directoryMode);
        return;
    }
    app.target.fileMode = 0;
    app.target.directoryMode = 1;
    dialog.CheckButton(ids::kFileCheckBox, false);
    Inspect(app, dialog);
    dialog.CheckButton(ids::kDirectoryCheckBox, app.target.directoryMode == 1);
}

void TakeDroppedFile(AppState& app, Dialog& dialog, const std::string& path) {
    app.target.fileMode = 1;
    app.target.directoryMode = 0;
    dialog.CheckButton(ids::kDirectoryCheckBox, false);
    app.target.targetPath = path;
    dialog.SetItemText(ids::kTargetField, path);
    InspectTarget(dialog, app.target);
    dialog.CheckButton(ids::kFileCheckBox, app.target.fileMode == 1);
}

void RestampCommand(AppState& app, Dialog& dialog) {
    app.target.targetPath = dialog.GetItemText(ids::kTargetField, kPathTextMax);
    if (ValidateTarget(app.target) == 0) {
        // Refused silently; the Target field keeps its text.
        app.target.fileMode = 0;
        app.target.directoryMode = 0;
        ClearStampFields(dialog);
        ShowTargetChecks(app, dialog);
        dialog.SetFocus(ids::kFileCheckBox);
        return;
    }
    if (app.target.directoryMode == 1) {
        // A whole directory is always confirmed, whatever the prompts option says.
        if (dialog.MessageBox(kDirectoryQuestion, kConfirmCaption, kQuestionStyle) == mb::kIdYes) {
            // The run takes no input until it ends; the pointer says that it works.
            const ScopedBusyPointer busy(app.platform);
            RestampDirectory(dialog, app.target.directory, app.entry, app.target.targetPath);
        }
        return;
    }
    if (app.options.prompt == 1 &&
        dialog.MessageBox(FileQuestion(app.target.fileTitle), kConfirmCaption, kQuestionStyle) !=
            mb::kIdYes) {
        return;
    }
    RestampFile(dialog, app.target.targetPath, app.entry);
}

}  // namespace zv
