// The About dialog's procedure and its opening.
#include "shell/about_dialog.h"

#include "resources/ids.h"
#include "resources/templates.h"
#include "shell/command_table.h"
#include "shell/dialog_look.h"

namespace zv {
namespace {

// Runs About as a modal dialog that takes the place of its opener. OpenAboutDialog records the
// owner in app.windowToHide, and the platform then sends messages to AboutDialog, whose first step
// hides that owner. Ok and Cancel both show it again before ending the dialog, so another way of
// closing must call ShowOpener too, or the opener stays hidden.
void ShowOpener(AppState& app) {
    if (app.windowToHide != nullptr) {
        app.windowToHide->Show(ShowCommand::Show);
    }
}

void Ok(AppState& app, Dialog& dialog, const Message&) {
    ShowOpener(app);
    dialog.EndDialog(1);
}

void Cancel(AppState& app, Dialog& dialog, const Message&) {
    ShowOpener(app);
    dialog.EndDialog(0);
}

constexpr CommandRow kAboutCommands[] = {
    {ids::kRestampButton, Ok},
    {ids::kCancel, Cancel},
};

void InitAbout(AppState& app, Dialog& dialog) {
    ApplyDialogLook(dialog, ids::kIconTopRight);
    if (app.windowToHide != nullptr) {
        app.windowToHide->Show(ShowCommand::Hide);
    }
}

}  // namespace

Answer AboutDialog(AppState& app, Dialog& dialog, const Message& message) {
    switch (message.kind) {
        case Message::Kind::CtlColour:
            return ColourAnswer(message);
        case Message::Kind::InitDialog:
            InitAbout(app, dialog);
            return Answer::Handled();  // the platform focuses OK
        case Message::Kind::Command:
            return DispatchCommand(kAboutCommands, app, dialog, message);
        default:
            return Answer::NotHandled();
    }
}

void OpenAboutDialog(AppState& app, Dialog& owner) {
    // Must be set before DialogBox, because InitAbout reads it while the dialog opens.
    app.windowToHide = &owner;
    // The result (1 for OK, 0 for Escape) makes no difference to the opener.
    app.platform.DialogBox(kAboutTemplate, &owner, [&app](Dialog& dialog, const Message& message) {
        return AboutDialog(app, dialog, message);
    });
    // Runs after the dialog has ended, when the owner is visible again.
    owner.SetFocus(ids::kRestampButton);
}

}  // namespace zv
