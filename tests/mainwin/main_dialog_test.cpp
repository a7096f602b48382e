// The main dialog's start-up, commands, minimise and restore, menu and Exit on the scripted
// platform.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/mainwin/main_dialog_fixture.h"

namespace zv::test {
namespace {

// Built without the fixture, because app has to hold stale values before the dialog is created:
// CreateDialog itself runs the initialisation checked here.
TEST(MainDialogInit, ResetsTheTargetAndSwitchesPromptsOnUntilSettingsAreRead) {
    FakeWindowSystem platform;
    AppState app{platform};
    // Each value differs from the one expected after creation, so a field the initialisation
    // skipped would show.
    app.target.targetPath = "/old/path";
    app.target.fileTitle = "path";
    app.target.fileMode = 1;
    app.entry.newDate = 1;
    app.options.prompt = 0;
    auto* dialog = static_cast<SystemDialog*>(platform.CreateDialog(
        kMainTemplate, nullptr,
        [&app](Dialog& d, const Message& m) { return MainDialog(app, d, m); }));
    ASSERT_NE(dialog, nullptr);

    EXPECT_EQ(dialog->classBackground, Brush::LightGrey);
    EXPECT_EQ(dialog->classIcon, ids::kIconBottomLeft);
    // On a screen 1024 wide, a dialog 400 wide starts at 312.
    EXPECT_EQ(dialog->rect.left, (1024 - 400) / 2);  // centred
    EXPECT_TRUE(dialog->acceptsFiles);
    EXPECT_EQ(app.target.targetPath, "");
    EXPECT_EQ(app.target.fileTitle, "");
    EXPECT_EQ(app.target.fileMode, 0);
    EXPECT_EQ(app.entry.newDate, 0);
    EXPECT_EQ(app.options.prompt, 1);
    for (int box : {ids::kFileCheckBox, ids::kDirectoryCheckBox, ids::kNewDateCheckBox,
                    ids::kNewTimeCheckBox}) {
        EXPECT_FALSE(dialog->Checked(box)) << box;
    }
    // The limits fit the full forms exactly: "2001/02/03" is 10 characters and "04:05:06" is 8.
    EXPECT_EQ(dialog->limits[ids::kNewDateField], 10);
    EXPECT_EQ(dialog->limits[ids::kNewTimeField], 8);
    EXPECT_EQ(dialog->focus, ids::kFileCheckBox);
    EXPECT_EQ(dialog->closeCommand, ids::kCmdExit);
    // As in a Windows dialog procedure, answering the initialisation as not handled keeps the
    // system from moving the focus to its own default control.
    EXPECT_FALSE(dialog->Send(Message::Init()).handled) << "focus set by the procedure";
}

TEST_F(MainDialogTest, EscapeChangesNothingAndUnknownCommandsAreNotHandled) {
    dialog->SetItemText(ids::kTargetField, "/some/file");
    // The copies are taken after the target text is set, so they include it and only the effect of
    // Escape is compared.
    const auto texts = dialog->texts;
    const auto checks = dialog->checks;
    const auto journalSize = platform.journal.size();

    EXPECT_TRUE(Command(ids::kCancel).handled);
    EXPECT_EQ(dialog->texts, texts);
    EXPECT_EQ(dialog->checks, checks);
    EXPECT_EQ(platform.journal.size(), journalSize);
    EXPECT_FALSE(dialog->destroyed);

    for (int unknown : {0, 1, 100, 110, 3004, 3150, 3155}) {
        EXPECT_FALSE(Command(unknown).handled) << unknown;
    }
}

// The answer comes back in two places: the brush in the Answer, the text colour in the device
// context the message points to.
TEST_F(MainDialogTest, CtlColourAnswersTheGreyBrushWithTheTableColour) {
    DeviceContext dc;
    Message message;
    message.kind = Message::Kind::CtlColour;
    message.dc = &dc;
    message.controlId = ids::kTargetField;
    const Answer answer = dialog->Send(message);
    EXPECT_TRUE(answer.handled);
    EXPECT_EQ(answer.brush, Brush::LightGrey);
    EXPECT_EQ(dc.textColour, 0x00000080u);
}

TEST_F(MainDialogTest, NewDateAndNewTimeBoxesFlipTheirOptionOnly) {
    struct Row {
        int box;
        // A pointer to member lets one loop body check both boxes, each against its own option.
        int StampEntry::*flag;
    };
    for (const Row row : {Row{ids::kNewDateCheckBox, &StampEntry::newDate},
                          Row{ids::kNewTimeCheckBox, &StampEntry::newTime}}) {
        // The options start at 0 after creation, so two clicks take each through 0, 1 and 0, with
        // the box's check mark following.
        EXPECT_TRUE(Command(row.box).handled);
        EXPECT_EQ(app.entry.*row.flag, 1);
        EXPECT_TRUE(Checked(row.box));
        Command(row.box);
        EXPECT_EQ(app.entry.*row.flag, 0);
        EXPECT_FALSE(Checked(row.box));
    }
    // Neither box opens a file dialog on the way.
    EXPECT_TRUE(platform.fileDialogs.empty());
}

TEST_F(MainDialogTest, EachEditGetsBackTheSelectionItHadWhenItLostTheFocus) {
    // Before the first loss of focus the remembered selection is empty.
    dialog->selections[ids::kNewDateField] = {4, 4};
    Command(ids::kNewDateField, notify::kSetFocus);
    EXPECT_EQ(dialog->GetEditSelection(ids::kNewDateField), (EditSelection{0, 0}));

    dialog->selections[ids::kNewDateField] = {2, 7};
    dialog->selections[ids::kNewTimeField] = {1, 3};
    // Both edits lose the focus before either regains it, so a single memory shared by the two
    // would give the date field {1, 3} instead of {2, 7}.
    Command(ids::kNewDateField, notify::kKillFocus);
    Command(ids::kNewTimeField, notify::kKillFocus);
    // With the live selections wiped, {2, 7} and {1, 3} can come back only from what was
    // remembered at the loss of focus.
    dialog->selections.clear();

    const int kChange = 0x0300;  // other notifications are ignored
    EXPECT_TRUE(Command(ids::kNewDateField, kChange).handled);
    EXPECT_EQ(dialog->GetEditSelection(ids::kNewDateField), (EditSelection{0, 0}));
    Command(ids::kNewDateField, notify::kSetFocus);
    Command(ids::kNewTimeField, notify::kSetFocus);
    EXPECT_EQ(dialog->GetEditSelection(ids::kNewDateField), (EditSelection{2, 7}));
    EXPECT_EQ(dialog->GetEditSelection(ids::kNewTimeField), (EditSelection{1, 3}));
}

TEST_F(MainDialogTest, MinimisePutsTheIconAtItsPositionAndRestoreRecordsWhereItWasDragged) {
    app.iconPosition = {8, 15};
    const Rect before = dialog->rect;
    EXPECT_TRUE(Sys(SysCommand::Minimize).handled);
    EXPECT_TRUE(dialog->minimized);
    EXPECT_EQ(dialog->rect.left, 8);
    EXPECT_EQ(dialog->rect.top, 15);
    // Only the position changes; the width is the same as before minimising.
    EXPECT_EQ(dialog->rect.right - dialog->rect.left, before.right - before.left);

    // The new place has to be read while the dialog is still an icon, since afterwards the
    // rectangle is that of the restored window.
    dialog->rect = {300, 600, 300 + 160, 600 + 30};  // the user drags the icon
    Sys(SysCommand::Restore);
    EXPECT_FALSE(dialog->minimized);
    EXPECT_EQ(app.iconPosition.x, 300);
    EXPECT_EQ(app.iconPosition.y, 600);

    // The second minimise goes to the dragged place, 300 and 600, no longer to 8 and 15.
    Sys(SysCommand::Minimize);
    EXPECT_EQ(dialog->rect.left, 300);
    EXPECT_EQ(dialog->rect.top, 600);
}

TEST_F(MainDialogTest, RightClickTracksTheMenuAtTheScreenPoint) {
    Message message;
    message.kind = Message::Kind::RightButtonDown;
    message.clientPoint = {10, 20};
    EXPECT_TRUE(dialog->Send(message).handled);
    ASSERT_EQ(platform.menus.size(), 1u);
    ASSERT_EQ(platform.menus[0].tracks.size(), 1u);
    // The click arrives relative to the dialog and the menu needs screen coordinates: with the
    // dialog's left edge at 312, a click at 10 tracks at 322.
    EXPECT_EQ(platform.menus[0].tracks[0], (Point{dialog->rect.left + 10, dialog->rect.top + 20}));

    // The click still counts as handled, and the number of tracks staying at 1 shows that no
    // second menu came up.
    app.optionsMenu.reset();  // no menu: a right click shows nothing
    EXPECT_TRUE(dialog->Send(message).handled);
    EXPECT_EQ(platform.menus[0].tracks.size(), 1u);
}

TEST_F(MainDialogTest, AMenuChoiceArrivesAsACommand) {
    // The choice is scripted before the click. The test sends no command itself, so the option can
    // change only if the chosen id finds its way to the command handling.
    platform.menuChoices = {ids::kCmdPrompts};
    Message message;
    message.kind = Message::Kind::RightButtonDown;
    const int before = app.options.prompt;
    dialog->Send(message);
    EXPECT_NE(app.options.prompt, before);
}

class AboutFromMain : public MainDialogTest, public ::testing::WithParamInterface<int> {};

TEST_P(AboutFromMain, HidesTheMainDialogWhileItShowsThenFocusesRestamp) {
    bool hiddenMeanwhile = false;
    // The script runs while the About dialog is open, the only time the main dialog is hidden, so
    // its visibility is noted here and checked after the command returns.
    platform.modalScripts[ids::kAboutDialog].push_back([&](SystemDialog& about) {
        hiddenMeanwhile = !dialog->visible;
        EXPECT_EQ(about.owner, dialog);
        about.Command(ids::kCancel);
    });
    // The focus starts on another control, so finding it on the Restamp button later proves that
    // it was moved.
    dialog->focus = ids::kNewDateField;
    EXPECT_TRUE(Command(GetParam()).handled);
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(dialog->visible);
    EXPECT_EQ(dialog->focus, ids::kRestampButton);
    EXPECT_EQ(app.windowToHide, dialog);
}

INSTANTIATE_TEST_SUITE_P(Commands, AboutFromMain,
                         ::testing::Values(ids::kCmdAbout, ids::kAboutButton),
                         [](const auto& rowInfo) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ between the parameters.
                             return rowInfo.param == ids::kCmdAbout ? "Menu107" : "Button3003";
                         });

class ExitFromMain : public MainDialogTest, public ::testing::WithParamInterface<int> {};

TEST_P(ExitFromMain, QuitsHelpSavesWhileTheDialogExistsThenDestroysAndQuits) {
    // Saving the window position is switched on and the dialog is an icon, which together bring
    // the restore step into the sequence checked below.
    app.options.winPosSave = 1;
    dialog->minimized = true;
    dialog->rect = {8, 15, 8 + 40, 15 + 30};  // an icon: the settings restore it first

    EXPECT_TRUE(Command(GetParam()).handled);

    // The run is read back from the platform's journal, where each step's index gives its place in
    // the order.
    const int helpQuit = platform.JournalIndex("WinHelp:Quit");
    const int restored = platform.JournalIndex("2003:Show:Restore");
    const int keysOff = platform.JournalIndex("SetAcceleratorTarget:none");
    const int destroyed = platform.JournalIndex("2003:Destroy");
    const int quit = platform.JournalIndex("PostQuitMessage:0");
    // With the first index at least 0 and each later one greater than the last, a step with a
    // negative index fails the chain as surely as one out of order.
    EXPECT_GE(helpQuit, 0);
    EXPECT_LT(helpQuit, restored);
    EXPECT_LT(restored, keysOff);
    EXPECT_LT(keysOff, destroyed);
    EXPECT_LT(destroyed, quit);
    ASSERT_EQ(platform.helpCalls.size(), 1u);
    // The dialog is destroyed by now, so the pointer serves only for comparing addresses and is
    // not followed.
    EXPECT_EQ(platform.helpCalls[0].owner, dialog);
    EXPECT_EQ(platform.helpCalls[0].file, "zarvelin.hlp");
    // The settings file lands in the fixture's private work directory, so each run starts without
    // one.
    EXPECT_TRUE(std::filesystem::exists(work.Path() / "ZARVELIN.INI"));
    EXPECT_EQ(app.mainDialog, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Commands, ExitFromMain, ::testing::Values(ids::kCmdExit, ids::kExitButton),
                         [](const auto& rowInfo) {
                             return rowInfo.param == ids::kCmdExit ? "Menu102" : "Button3002";
                         });

}  // namespace
}  // namespace zv::test
