// The intro and About dialogs: their results, Escape, and hiding the opener.
#include <gtest/gtest.h>

#include "resources/ids.h"
#include "resources/templates.h"
#include "shell/about_dialog.h"
#include "shell/intro_dialog.h"
#include "state/app_state.h"
#include "tests/support/fake_window_system.h"

namespace zv::test {
namespace {

// Runs the intro and About dialogs on a fake window system, where scripts filed under a dialog's
// number play the user. A script gets the open dialog, sends it commands or messages and finally
// presses a button that ends it, and that result comes back to the opener. The tests check from
// inside the script what holds while the dialog is open, and afterwards what the platform
// recorded.
class IntroAbout : public ::testing::Test {
  protected:
    int RunIntro() {
        // The intro has no owner window. The lambda passes the fixture's app along, so the dialog
        // works on the same state as the test.
        return platform.DialogBox(kIntroTemplate, nullptr, [this](Dialog& d, const Message& m) {
            return IntroDialog(app, d, m);
        });
    }

    // Must stay above app, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    FakeWindowSystem platform;
    AppState app{platform};
};

TEST_F(IntroAbout, ContinueEndsWithOneAndExitWithZero) {
    // One script for each run, used in order: the first run ends with 1, the second with 0.
    platform.modalScripts[ids::kIntroDialog] = {FakeWindowSystem::Press(ids::kRestampButton),
                                                FakeWindowSystem::Press(ids::kExitButton)};
    EXPECT_EQ(RunIntro(), 1);
    EXPECT_EQ(RunIntro(), 0);
    const SystemDialog* intro = platform.LastDialog(ids::kIntroDialog);
    EXPECT_EQ(intro->classIcon, ids::kIconTopLeft);
    EXPECT_EQ(intro->classBackground, Brush::LightGrey);
    EXPECT_EQ(intro->closeCommand, 0) << "no close box";
}

TEST_F(IntroAbout, EscapeAndUnknownMessagesLeaveTheIntroOpen) {
    platform.modalScripts[ids::kIntroDialog] = {[](SystemDialog& intro) {
        // Escape arrives as the cancel command. It is answered as handled but does not end the
        // dialog.
        EXPECT_TRUE(intro.Command(ids::kCancel).handled);
        EXPECT_FALSE(intro.Command(3004).handled);
        Message minimise;
        minimise.kind = Message::Kind::SysCommand;
        EXPECT_FALSE(intro.Send(minimise).handled);
        // An endResult of -2 means that the dialog has not been ended yet.
        EXPECT_EQ(intro.endResult, -2);
        intro.Command(ids::kRestampButton);
    }};
    EXPECT_EQ(RunIntro(), 1);
}

TEST_F(IntroAbout, InitAnswersHandledSoThePlatformFocusesTheFirstButton) {
    platform.modalScripts[ids::kIntroDialog] = {[](SystemDialog& intro) {
        // By the Windows convention, a true answer to the init message leaves the first focus to
        // the system.
        EXPECT_TRUE(intro.Send(Message::Init()).handled);
        intro.Command(ids::kRestampButton);
    }};
    RunIntro();
}

TEST_F(IntroAbout, AboutFromTheIntroHidesItAndBringsItBackWithFocusOnContinue) {
    // This script runs nested inside the intro's, during its About command, so it must be in place
    // before RunIntro.
    platform.modalScripts[ids::kAboutDialog] = {[](SystemDialog& about) {
        EXPECT_FALSE(about.owner->IsVisible());
        about.Command(ids::kRestampButton);
    }};
    platform.modalScripts[ids::kIntroDialog] = {[](SystemDialog& intro) {
        // Focus starts on the About button, so finding it on Continue afterwards shows that it was
        // moved.
        intro.focus = ids::kAboutButton;
        EXPECT_TRUE(intro.Command(ids::kAboutButton).handled);
        EXPECT_TRUE(intro.visible);
        EXPECT_EQ(intro.focus, ids::kRestampButton);
        EXPECT_EQ(intro.endResult, -2) << "still open";
        intro.Command(ids::kRestampButton);
    }};

    EXPECT_EQ(RunIntro(), 1);

    const SystemDialog* about = platform.LastDialog(ids::kAboutDialog);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->endResult, 1);
    EXPECT_EQ(about->classIcon, ids::kIconTopRight);
    // The intro, 2001, is hidden first and shown again before About, 2002, ends.
    EXPECT_LT(platform.JournalIndex("2001:Show:Hide"), platform.JournalIndex("2001:Show:Show"));
    EXPECT_LT(platform.JournalIndex("2001:Show:Show"), platform.JournalIndex("2002:EndDialog"));
}

TEST_F(IntroAbout, AboutEndsWithOneForOkAndZeroForEscapeAndShowsTheOpenerEitherWay) {
    FakeDialog owner;
    for (const auto& [command, result] :
         {std::pair{ids::kRestampButton, 1}, std::pair{ids::kCancel, 0}}) {
        platform.modalScripts[ids::kAboutDialog] = {FakeWindowSystem::Press(command)};
        // The same owner serves both passes; without this the second would compare four calls with
        // two.
        owner.calls.clear();
        OpenAboutDialog(app, owner);
        EXPECT_EQ(platform.LastDialog(ids::kAboutDialog)->endResult, result);
        EXPECT_EQ(owner.calls, (std::vector<std::string>{"Show:Hide", "Show:Show"}));
        EXPECT_EQ(owner.focus, ids::kRestampButton);
        // The pointer to the opener stays set after About has closed.
        EXPECT_EQ(app.windowToHide, &owner);
    }
}

TEST_F(IntroAbout, AboutIgnoresOtherCommands) {
    FakeDialog owner;
    platform.modalScripts[ids::kAboutDialog] = {[](SystemDialog& about) {
        // The button that ends the intro with 0 means nothing to About.
        EXPECT_FALSE(about.Command(ids::kExitButton).handled);
        EXPECT_EQ(about.endResult, -2);
        about.Command(ids::kRestampButton);
    }};
    OpenAboutDialog(app, owner);
}

}  // namespace
}  // namespace zv::test
