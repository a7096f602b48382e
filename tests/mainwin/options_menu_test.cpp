// The options menu's items and order, the six toggles with their check marks, and Help.
#include <gtest/gtest.h>

#include "tests/mainwin/main_dialog_fixture.h"

namespace zv::test {
namespace {

// Drives the options menu through fakes that record what the program asks of the window system.
// MainDialogTest cases send commands to a running dialog, while the plain OptionsMenu cases call
// BuildOptionsMenu and ToggleOption directly on an AppState. Each toggle is checked in two places,
// the flag in app.options and the check mark in the recorded menu. Always-on-top is also checked
// at the window, the one toggle that acts there.
TEST_F(MainDialogTest, TheMenuHoldsTheCommandsASeparatorAndTheOptionsInOrder) {
    ASSERT_EQ(platform.menus.size(), 1u);
    const auto& items = platform.menus[0].items;
    const std::vector<int> expected{107, 101, 102, 0, 108, 103, 104, 105, 106, 109};
    // Must stop the test on a mismatch, because the loop indexes expected by the position in
    // items.
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].command, expected[i]) << "position " << i + 1;
        // Command 0 marks the separator, so the item flagged as one must be the fourth and no
        // other.
        EXPECT_EQ(items[i].separator, expected[i] == 0);
        EXPECT_FALSE(items[i].checked);
    }
    EXPECT_EQ(items[0].text, "&About ZARVELIN\tCtrl+F2");
    EXPECT_EQ(items[4].text, "warning &Prompts\tCtrl+F5");
}

TEST(OptionsMenu, AnItemWithoutTextIsLeftOutAndTheSeparatorStays) {
    FakeWindowSystem platform;
    // Each missing string costs exactly its own item: 107, 101, 102 and 103 drop out, and the
    // separator comes first.
    platform.missingStrings = {ids::kStrAbout, ids::kStrHelp, ids::kStrExit, ids::kStrTop};
    AppState app{platform};
    BuildOptionsMenu(app);
    ASSERT_EQ(platform.menus.size(), 1u);
    std::vector<int> commands;
    for (const auto& item : platform.menus[0].items) {
        commands.push_back(item.command);
    }
    EXPECT_EQ(commands, (std::vector<int>{0, 108, 104, 105, 106, 109}));
}

TEST(OptionsMenu, WithoutAMenuTheTogglesStillFlipTheirFlags) {
    FakeWindowSystem platform;
    // The failed popup leaves optionsMenu null, so ToggleOption has to flip the flag without a
    // menu to mark.
    platform.failPopupMenu = true;
    AppState app{platform};
    FakeDialog mainDialog;
    BuildOptionsMenu(app);
    EXPECT_EQ(app.optionsMenu, nullptr);
    ToggleOption(app, mainDialog, ids::kCmdStampSave);
    EXPECT_EQ(app.options.stampSave, 1);
}

struct ToggleRow {
    const char* name;
    int command;
    // A pointer to member lets one test body read and write whichever flag the row names.
    int Options::*flag;
};

class Toggle : public MainDialogTest, public ::testing::WithParamInterface<ToggleRow> {};

TEST_P(Toggle, FlipsItsFlagAndCheckMarkAndTwiceRestoresThem) {
    const ToggleRow row = GetParam();
    const MenuRecord& menu = platform.menus.at(0);
    // Starts from 0 whatever the default is, so the first command must give 1 and the second 0.
    app.options.*row.flag = 0;
    const auto rect = dialog->rect;
    const bool wasMinimized = dialog->minimized;

    // The first flip arrives as an accelerator and the second as a menu choice; both notification
    // codes must reach the same toggle.
    EXPECT_TRUE(Command(row.command, notify::kAccelerator).handled);
    EXPECT_EQ(app.options.*row.flag, 1);
    EXPECT_TRUE(menu.Checked(row.command));

    Command(row.command, notify::kMenu);
    EXPECT_EQ(app.options.*row.flag, 0);
    EXPECT_FALSE(menu.Checked(row.command));
    EXPECT_EQ(dialog->rect, rect);
    EXPECT_EQ(dialog->minimized, wasMinimized) << "start Minimized acts at the next start";
    // Toggling changes only the options in memory: after two flips no settings file exists in the
    // working directory.
    EXPECT_FALSE(std::filesystem::exists(work.Path() / "ZARVELIN.INI"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, Toggle,
    ::testing::Values(ToggleRow{"Prompts", ids::kCmdPrompts, &Options::prompt},
                      ToggleRow{"Top", ids::kCmdTop, &Options::top},
                      ToggleRow{"MinStart", ids::kCmdMinStart, &Options::minStart},
                      ToggleRow{"WinPosSave", ids::kCmdWinPosSave, &Options::winPosSave},
                      ToggleRow{"LastFileSave", ids::kCmdLastFileSave, &Options::lastFileSave},
                      ToggleRow{"StampSave", ids::kCmdStampSave, &Options::stampSave}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST_F(MainDialogTest, AlwaysOnTopRestacksAtOnceWithoutMovingOrActivating) {
    // Drops the calls made while the dialog was set up, so the exact comparison below sees this
    // command alone.
    dialog->calls.clear();
    Command(ids::kCmdTop);
    EXPECT_TRUE(dialog->topmost);
    EXPECT_EQ(dialog->calls, (std::vector<std::string>{"SetWindowPos"}));
    Command(ids::kCmdTop);
    EXPECT_FALSE(dialog->topmost);

    // Only Top touches the window.
    dialog->calls.clear();
    for (int command : {ids::kCmdPrompts, ids::kCmdMinStart, ids::kCmdWinPosSave,
                        ids::kCmdLastFileSave, ids::kCmdStampSave}) {
        Command(command);
    }
    EXPECT_TRUE(dialog->calls.empty());
}

class RecordingDialog : public FakeDialog {
  public:
    // Keeps the arguments and then forwards them, so the fake still updates its own state as
    // usual.
    void SetWindowPos(InsertAfter after, int x, int y, int cx, int cy, unsigned flags) override {
        lastAfter = after;
        lastFlags = flags;
        FakeDialog::SetWindowPos(after, x, y, cx, cy, flags);
    }
    // Begins as a value neither toggle asks for, so a call that never came cannot pass for one.
    InsertAfter lastAfter = InsertAfter::Unchanged;
    unsigned lastFlags = 0;
};

TEST(OptionsMenu, AlwaysOnTopAsksForTopmostThenNotTopmost) {
    FakeWindowSystem platform;
    AppState app{platform};
    RecordingDialog mainDialog;
    const unsigned flags = swp::kNoMove | swp::kNoSize | swp::kNoActivate | swp::kShowWindow;
    ToggleOption(app, mainDialog, ids::kCmdTop);
    EXPECT_EQ(mainDialog.lastAfter, InsertAfter::Topmost);
    EXPECT_EQ(mainDialog.lastFlags, flags);
    ToggleOption(app, mainDialog, ids::kCmdTop);
    EXPECT_EQ(mainDialog.lastAfter, InsertAfter::NoTopmost);
    EXPECT_EQ(mainDialog.lastFlags, flags);
}

TEST_F(MainDialogTest, HelpAsksForTheContentsAndIgnoresTheOutcome) {
    // Even when help cannot be opened, the command counts as handled and no message box appears on
    // the dialog or the platform.
    platform.helpResult = false;
    EXPECT_TRUE(Command(ids::kCmdHelp).handled);
    ASSERT_EQ(platform.helpCalls.size(), 1u);
    EXPECT_EQ(platform.helpCalls[0].owner, dialog);
    EXPECT_EQ(platform.helpCalls[0].file, "zarvelin.hlp");
    EXPECT_EQ(platform.helpCalls[0].command, HelpCommand::Contents);
    EXPECT_TRUE(dialog->boxes.empty());
    EXPECT_TRUE(platform.boxes.empty());
}

}  // namespace
}  // namespace zv::test
