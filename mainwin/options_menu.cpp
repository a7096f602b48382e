// The options menu: About, Help, Exit, a separator, then the six options with check marks.
#include "mainwin/options_menu.h"

#include <string>

#include "resources/ids.h"

namespace zv {
namespace {

struct MenuItem {
    int stringId;
    int command;
};

constexpr MenuItem kCommandItems[] = {
    {ids::kStrAbout, ids::kCmdAbout},
    {ids::kStrHelp, ids::kCmdHelp},
    {ids::kStrExit, ids::kCmdExit},
};

// The prompts item stands first among the options, whatever its string number.
constexpr MenuItem kOptionItems[] = {
    {ids::kStrPrompts, ids::kCmdPrompts},           {ids::kStrTop, ids::kCmdTop},
    {ids::kStrMinStart, ids::kCmdMinStart},         {ids::kStrWinPosSave, ids::kCmdWinPosSave},
    {ids::kStrLastFileSave, ids::kCmdLastFileSave}, {ids::kStrStampSave, ids::kCmdStampSave},
};

struct OptionFlag {
    int command;
    int Options::*flag;
};

constexpr OptionFlag kOptionFlags[] = {
    {ids::kCmdPrompts, &Options::prompt},
    {ids::kCmdTop, &Options::top},
    {ids::kCmdMinStart, &Options::minStart},
    {ids::kCmdWinPosSave, &Options::winPosSave},
    {ids::kCmdLastFileSave, &Options::lastFileSave},
    {ids::kCmdStampSave, &Options::stampSave},
};

// A string is loaded into a 256-character buffer.
constexpr std::size_t kMenuTextMax = 255;

void AppendItems(AppState& app, PopupMenu& menu, std::span<const MenuItem> items) {
    for (const MenuItem& item : items) {
        std::string text = app.platform.LoadString(item.stringId);
        if (text.size() > kMenuTextMax) {
            text.resize(kMenuTextMax);
        }
        // An item whose text is missing is left out; its keys still send its command.
        if (!text.empty()) {
            menu.AppendString(item.command, text);
        }
    }
}

}  // namespace

void BuildOptionsMenu(AppState& app) {
    app.optionsMenu = app.platform.CreatePopupMenu();
    if (!app.optionsMenu) {
        return;
    }
    AppendItems(app, *app.optionsMenu, kCommandItems);
    app.optionsMenu->AppendSeparator();
    AppendItems(app, *app.optionsMenu, kOptionItems);
}

void ToggleOption(AppState& app, Dialog& mainDialog, int command) {
    for (const OptionFlag& option : kOptionFlags) {
        if (option.command != command) {
            continue;
        }
        int& flag = app.options.*option.flag;
        flag = flag == 0 ? 1 : 0;
        if (app.optionsMenu) {
            app.optionsMenu->CheckItem(command, flag == 1);
        }
        if (command == ids::kCmdTop) {
            mainDialog.SetWindowPos(
                flag == 1 ? InsertAfter::Topmost : InsertAfter::NoTopmost, 0, 0, 0, 0,
                swp::kNoMove | swp::kNoSize | swp::kNoActivate | swp::kShowWindow);
        }
        return;
    }
}

void ShowHelpContents(AppState& app, Dialog& mainDialog) {
    app.platform.WinHelp(&mainDialog, kHelpFile, HelpCommand::Contents);
}

}  // namespace zv
