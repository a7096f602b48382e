// The main dialog's procedure: start-up, commands, minimise and restore, the menu and drops.
#include "mainwin/main_dialog.h"

#include "engine/target.h"
#include "mainwin/options_menu.h"
#include "mainwin/target_commands.h"
#include "resources/ids.h"
#include "settings/settings.h"
#include "shell/about_dialog.h"
#include "shell/command_table.h"
#include "shell/dialog_look.h"

namespace zv {
namespace {

// Copies the state's flags to the check boxes. The flags are what the engine reads; the boxes only
// display them, so a change to a flag needs a matching CheckButton.
void ShowEntryChecks(AppState& app, Dialog& dialog) {
    dialog.CheckButton(ids::kFileCheckBox, app.target.fileMode == 1);
    dialog.CheckButton(ids::kDirectoryCheckBox, app.target.directoryMode == 1);
    dialog.CheckButton(ids::kNewDateCheckBox, app.entry.newDate == 1);
    dialog.CheckButton(ids::kNewTimeCheckBox, app.entry.newTime == 1);
}

Answer InitMainDialog(AppState& app, Dialog& dialog) {
    ApplyDialogLook(dialog, ids::kIconBottomLeft);
    // The record keeps pointers into app.target, so that member must stay where it is for as long
    // as app.fileDialog is used.
    PrepareFileDialog(&dialog, app.target, app.fileDialog);
    dialog.AcceptFiles(true);
    app.target.fileMode = 0;
    app.target.directoryMode = 0;
    app.entry.newDate = 0;
    app.entry.newTime = 0;
    // On until the settings are read, which set it from the file.
    app.options.prompt = 1;
    ShowEntryChecks(app, dialog);
    // These limits equal the lengths ParseStampEntry demands, 10 for a date and 8 for a time, and
    // the caps used when a re-stamp reads the fields. They must change together.
    dialog.LimitText(ids::kNewDateField, 10);
    dialog.LimitText(ids::kNewTimeField, 8);
    // Closing the window is given the command that runs Exit, so it goes through the same saving
    // and shutdown as the Exit button.
    dialog.SetCloseCommand(ids::kCmdExit);
    dialog.SetFocus(ids::kFileCheckBox);
    return Answer::NotHandled();  // the focus has been set here
}

// Gives kCancel a row of its own with no effect, so cancelling leaves the dialog open.
void Nothing(AppState&, Dialog&, const Message&) {}

void Help(AppState& app, Dialog& dialog, const Message&) {
    ShowHelpContents(app, dialog);
}

// One handler serves all the option commands; the command id tells ToggleOption which option to
// change.
void Toggle(AppState& app, Dialog& dialog, const Message& message) {
    ToggleOption(app, dialog, message.command);
}

void About(AppState& app, Dialog& dialog, const Message&) {
    OpenAboutDialog(app, dialog);
}

// The order matters: help is closed and the settings are saved while the dialog can still be used,
// and nothing touches dialog after Destroy.
void Exit(AppState& app, Dialog& dialog, const Message&) {
    app.platform.WinHelp(&dialog, kHelpFile, HelpCommand::Quit);
    // Saved while the dialog still exists: the settings measure it and may restore it first.
    SaveSettings(app, dialog);
    // Detached before the dialog is destroyed, so that accelerators are not left aimed at a window
    // that is gone.
    app.platform.SetAcceleratorTarget(nullptr);
    dialog.Destroy();
    app.platform.PostQuitMessage(0);
    app.mainDialog = nullptr;
}

void Restamp(AppState& app, Dialog& dialog, const Message&) {
    RestampCommand(app, dialog);
}
void File(AppState& app, Dialog& dialog, const Message&) {
    ChooseFile(app, dialog);
}
void Directory(AppState& app, Dialog& dialog, const Message&) {
    ChooseDirectory(app, dialog);
}

// The flag is changed first and the box is then set from it, so the two agree whatever the box
// showed before. A flag that is not 0 becomes 0.
void FlipNewDate(AppState& app, Dialog& dialog, const Message&) {
    app.entry.newDate = app.entry.newDate == 0 ? 1 : 0;
    dialog.CheckButton(ids::kNewDateCheckBox, app.entry.newDate == 1);
}

void FlipNewTime(AppState& app, Dialog& dialog, const Message&) {
    app.entry.newTime = app.entry.newTime == 0 ? 1 : 0;
    dialog.CheckButton(ids::kNewTimeCheckBox, app.entry.newTime == 1);
}

// Returns a reference so that KeepSelection can store through it. The default stands for
// kNewTimeField, the one other edit with a KeepSelection row; a further edit would need its own
// case or it would share that selection.
EditSelection& RememberedSelection(AppState& app, int editId) {
    switch (editId) {
        case ids::kTargetField:
            return app.selections.target;
        case ids::kNewDateField:
            return app.selections.newDate;
        default:
            return app.selections.newTime;
    }
}

// An edit gets back the selection it had when it last lost the focus.
void KeepSelection(AppState& app, Dialog& dialog, const Message& message) {
    EditSelection& remembered = RememberedSelection(app, message.command);
    // Only focus changes count. Other notifications from the edits, such as those for typing,
    // arrive through the same rows and do nothing.
    if (message.notification == notify::kKillFocus) {
        remembered = dialog.GetEditSelection(message.command);
    } else if (message.notification == notify::kSetFocus) {
        dialog.SetEditSelection(message.command, remembered);
    }
}

// Maps each command id to its handler. Exit and About are listed twice, once as a command and once
// as a button, so both ways run the same code.
constexpr CommandRow kMainCommands[] = {
    {ids::kCancel, Nothing},
    {ids::kCmdHelp, Help},
    {ids::kCmdExit, Exit},
    {ids::kCmdTop, Toggle},
    {ids::kCmdMinStart, Toggle},
    {ids::kCmdWinPosSave, Toggle},
    {ids::kCmdLastFileSave, Toggle},
    {ids::kCmdAbout, About},
    {ids::kCmdPrompts, Toggle},
    {ids::kCmdStampSave, Toggle},
    {ids::kRestampButton, Restamp},
    {ids::kExitButton, Exit},
    {ids::kAboutButton, About},
    {ids::kFileCheckBox, File},
    {ids::kDirectoryCheckBox, Directory},
    {ids::kNewDateCheckBox, FlipNewDate},
    {ids::kNewTimeCheckBox, FlipNewTime},
    {ids::kTargetField, KeepSelection},
    {ids::kNewDateField, KeepSelection},
    {ids::kNewTimeField, KeepSelection},
};

Answer MinimiseOrRestore(AppState& app, Dialog& dialog, SysCommand command) {
    switch (command) {
        case SysCommand::Minimize:
            // Minimised first and moved afterwards, so the stored position applies to the icon and
            // not to the open window. The zero width and height are ignored because of kNoSize.
            dialog.Show(ShowCommand::Minimize);
            dialog.SetWindowPos(InsertAfter::Unchanged, app.iconPosition.x, app.iconPosition.y, 0,
                                0, swp::kNoSize | swp::kNoZOrder);
            return Answer::Handled();
        case SysCommand::Restore: {
            // An icon the user dragged elsewhere reappears there at the next minimise.
            const Rect icon = dialog.WindowRect();
            app.iconPosition = {icon.left, icon.top};
            dialog.Show(ShowCommand::Restore);
            return Answer::Handled();
        }
    }
    return Answer::NotHandled();
}

Answer ShowOptionsMenu(AppState& app, Dialog& dialog, Point client) {
    // Without a menu the click is still answered as handled. With one, the point is converted,
    // since the click arrives in client coordinates and the menu is placed on the screen.
    if (app.optionsMenu) {
        app.optionsMenu->Track(dialog, dialog.ClientToScreen(client));
    }
    return Answer::Handled();
}

Answer TakeDrop(AppState& app, Dialog& dialog, FileDrop* drop) {
    if (drop == nullptr) {
        return Answer::NotHandled();
    }
    // Several files: the first one is taken, as if it had been dropped alone. A path beyond the
    // platform's limit comes back empty and is taken as no file.
    const std::string path = drop->Count() > 0 ? drop->Path(0, kPathTextMax) : std::string();
    drop->Finish();
    if (path.empty()) {
        ClearTarget(app, dialog);
    } else {
        TakeDroppedFile(app, dialog, path);
    }
    // Shown and given the focus: the window is activated, not only a control inside it.
    dialog.Show(ShowCommand::Show);
    // The control that already has the focus keeps it; 0 means none has it, and the File check box
    // is used instead.
    const int focus = dialog.FocusedControl();
    dialog.SetFocus(focus != 0 ? focus : ids::kFileCheckBox);
    dialog.FocusWindow();
    return Answer::Handled();
}

}  // namespace

// Each kind of message goes to one helper whose answer is returned unchanged. Kinds without a case
// fall through to NotHandled.
Answer MainDialog(AppState& app, Dialog& dialog, const Message& message) {
    switch (message.kind) {
        case Message::Kind::CtlColour:
            return ColourAnswer(message);
        case Message::Kind::InitDialog:
            return InitMainDialog(app, dialog);
        case Message::Kind::Command:
            return DispatchCommand(kMainCommands, app, dialog, message);
        case Message::Kind::SysCommand:
            return MinimiseOrRestore(app, dialog, message.sysCommand);
        case Message::Kind::RightButtonDown:
            return ShowOptionsMenu(app, dialog, message.clientPoint);
        case Message::Kind::DropFiles:
            return TakeDrop(app, dialog, message.drop);
    }
    return Answer::NotHandled();
}

}  // namespace zv
