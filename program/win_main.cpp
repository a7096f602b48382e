// Start-up in order, the message loop, and the release of what start-up acquired.
#include "program/win_main.h"

#include "mainwin/main_dialog.h"
#include "mainwin/options_menu.h"
#include "resources/ids.h"
#include "resources/templates.h"
#include "settings/settings.h"
#include "shell/intro_dialog.h"
#include "state/app_state.h"

namespace zv {
namespace {

constexpr LibraryHandle kFirstLibraryHandle = 32;  // below are error codes

enum class Guard { GoOn, BroughtForward };

// An atom without a running copy behind it is left over from a copy that did not end cleanly.
// A copy that runs but does not answer (stopped, or busy beyond the wait) is still running: it
// has the request and comes forward when it runs again, so no second copy may start beside it.
Guard CheckForRunningCopy(WindowSystem& platform) {
    if (platform.GlobalFindAtom(kInstanceAtomName) == 0) {
        return Guard::GoOn;
    }
    switch (platform.BringRunningCopyForward()) {
        case RunningCopy::BroughtForward:
        case RunningCopy::NotAnswering:
            return Guard::BroughtForward;
        case RunningCopy::Ending:
            return Guard::GoOn;  // its atom is its own to delete
        case RunningCopy::None:
            break;
    }
    platform.GlobalDeleteAtom(platform.GlobalFindAtom(kInstanceAtomName));
    return Guard::GoOn;
}

bool LoadControlLibrary(AppState& app) {
    const unsigned previous = app.platform.SetErrorMode(kNoOpenFileErrorBox);
    const LibraryHandle library = app.platform.LoadLibrary(kControlLibraryFile);
    app.platform.SetErrorMode(previous);
    if (library < kFirstLibraryHandle) {
        app.platform.MessageBox(nullptr, kLibraryErrorText, kInitErrorCaption,
                                mb::kOk | mb::kIconHand);
        return false;
    }
    app.controlLibrary = library;
    return true;
}

void FreeControlLibrary(AppState& app) {
    if (app.controlLibrary != 0) {
        app.platform.FreeLibrary(app.controlLibrary);
        app.controlLibrary = 0;
    }
}

void Release(AppState& app, Atom atom) {
    app.platform.WithdrawRunningCopy();
    app.platform.GlobalDeleteAtom(atom);
    FreeControlLibrary(app);
}

// Continue (1) and a dialog that could not be created (-1) both go on; only Exit (0) stops.
bool IntroSaysContinue(AppState& app) {
    return app.platform.DialogBox(kIntroTemplate, nullptr,
                                  [&app](Dialog& dialog, const Message& message) {
                                      return IntroDialog(app, dialog, message);
                                  }) != 0;
}

Dialog* CreateMainDialog(AppState& app) {
    return app.platform.CreateDialog(kMainTemplate, nullptr,
                                     [&app](Dialog& dialog, const Message& message) {
                                         return MainDialog(app, dialog, message);
                                     });
}

void RunMainDialog(AppState& app, Dialog& mainDialog) {
    app.mainDialog = &mainDialog;
    app.platform.SetAcceleratorTarget(&mainDialog);
    app.platform.PublishRunningCopy(&mainDialog);
    mainDialog.Show(ShowCommand::Show);
    BuildOptionsMenu(app);
    LoadSettings(app, mainDialog);
    // The main dialog's Exit saves the settings, destroys it and posts the quit message.
    app.platform.RunMessageLoop();
}

}  // namespace

int WinMain(WindowSystem& platform, const SettingsLocation& settings) {
    if (CheckForRunningCopy(platform) == Guard::BroughtForward) {
        return -1;
    }
    AppState app(platform);
    app.settings = settings;
    if (!LoadControlLibrary(app)) {
        return 0;
    }
    // Reachable before the atom exists, so that no later start that finds the atom takes it
    // for left over while this copy still shows its intro.
    platform.PublishRunningCopy(nullptr);
    const Atom atom = platform.GlobalAddAtom(kInstanceAtomName);
    if (!IntroSaysContinue(app) || !platform.LoadAccelerators(ids::kAcceleratorTable)) {
        Release(app, atom);
        return 0;
    }
    Dialog* mainDialog = CreateMainDialog(app);
    if (mainDialog == nullptr) {
        platform.MessageBox(nullptr, kCreateDialogErrorText, kInitErrorCaption,
                            mb::kOk | mb::kIconHand);
        Release(app, atom);
        return 0;
    }
    RunMainDialog(app, *mainDialog);
    app.optionsMenu.reset();
    Release(app, atom);
    return 0;
}

}  // namespace zv
