// The introduction dialog's procedure.
#include "shell/intro_dialog.h"

#include "resources/ids.h"
#include "shell/about_dialog.h"
#include "shell/command_table.h"
#include "shell/dialog_look.h"

namespace zv {
namespace {

// Answers the introduction dialog's messages: initialisation applies the shared look, colour
// requests go to ColourAnswer, and commands go through a table whose handlers share one signature.
// Two handlers end the dialog, and the number they pass tells the caller what was chosen; the
// other two leave it open.
void Continue(AppState&, Dialog& dialog, const Message&) {
    dialog.EndDialog(1);
}
void Leave(AppState&, Dialog& dialog, const Message&) {
    dialog.EndDialog(0);
}
void About(AppState& app, Dialog& dialog, const Message&) {
    OpenAboutDialog(app, dialog);
}
// Ends nothing, so a cancel command leaves the dialog up and without a result.
void StayOpen(AppState&, Dialog&, const Message&) {}

constexpr CommandRow kIntroCommands[] = {
    {ids::kRestampButton, Continue},
    {ids::kExitButton, Leave},
    {ids::kAboutButton, About},
    {ids::kCancel, StayOpen},
};

}  // namespace

Answer IntroDialog(AppState& app, Dialog& dialog, const Message& message) {
    switch (message.kind) {
        case Message::Kind::CtlColour:
            return ColourAnswer(message);
        case Message::Kind::InitDialog:
            ApplyDialogLook(dialog, ids::kIconTopLeft);
            return Answer::Handled();  // the platform focuses Continue, the first tab stop
        case Message::Kind::Command:
            return DispatchCommand(kIntroCommands, app, dialog, message);
        default:
            return Answer::NotHandled();
    }
}

}  // namespace zv
