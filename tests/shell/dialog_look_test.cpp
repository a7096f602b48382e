// The colour table, centring and the class-wide look.
#include <gtest/gtest.h>

#include <string>

#include "shell/dialog_look.h"
#include "tests/support/fake_dialog.h"

namespace zv::test {
namespace {

// Checks the look of dialogs on plain structs and a fake dialog: the text colour chosen by control
// number, the arithmetic of centring, and the calls that apply both to a dialog. The first two run
// one test body over a table of rows, and each row's name becomes part of the test's name, so it
// must be unique in its table and hold only letters, digits and underscores. The tests after them
// use a single dialog or message and compare its state or the answer.
struct ColourRow {
    const char* name;
    int controlId;
    Colour colour;
};

class TextColour : public ::testing::TestWithParam<ColourRow> {};

TEST_P(TextColour, SetsTransparentGreyAndTheColourAndAnswersTheGreyBrush) {
    // Each field starts with a value that the call has to replace. Even the rows that expect
    // black, which is 0, fail if the text colour is left as it was.
    DeviceContext dc{BackgroundMode::Opaque, 0x00123456, 0x00654321};
    EXPECT_EQ(ControlTextColour(dc, GetParam().controlId), Brush::LightGrey);
    EXPECT_EQ(dc.textColour, GetParam().colour);
    EXPECT_EQ(dc.backgroundMode, BackgroundMode::Transparent);
    EXPECT_EQ(dc.backgroundColour, 0x00C0C0C0u);
}

// Red is the lowest byte and blue the third, as in a Windows COLORREF, so 0x000000FF is red and
// 0x00FF0000 is blue.
constexpr Colour kRed = 0x000000FF, kBlue = 0x00FF0000, kYellow = 0x0000FFFF, kDarkRed = 0x00000080,
                 kWhite = 0x00FFFFFF, kBlack = 0, kDarkGreen = 0x00008000, kGrey = 0x00808080;

// The edges of every range, and the numbers just outside them.
INSTANTIATE_TEST_SUITE_P(
    Table, TextColour,
    ::testing::Values(
        ColourRow{"Red3211", 3211, kRed}, ColourRow{"Red3213", 3213, kRed},
        ColourRow{"Blue3221", 3221, kBlue}, ColourRow{"Blue3225", 3225, kBlue},
        ColourRow{"Blue3321", 3321, kBlue}, ColourRow{"Blue3323", 3323, kBlue},
        ColourRow{"Blue3411", 3411, kBlue}, ColourRow{"Yellow3231", 3231, kYellow},
        ColourRow{"Yellow3233", 3233, kYellow}, ColourRow{"Yellow3331", 3331, kYellow},
        ColourRow{"Yellow3332", 3332, kYellow}, ColourRow{"DarkRed3241", 3241, kDarkRed},
        ColourRow{"DarkRed3245", 3245, kDarkRed}, ColourRow{"DarkRed3341", 3341, kDarkRed},
        ColourRow{"DarkRed3343", 3343, kDarkRed}, ColourRow{"White3251", 3251, kWhite},
        ColourRow{"White3253", 3253, kWhite}, ColourRow{"White3351", 3351, kWhite},
        ColourRow{"White3352", 3352, kWhite}, ColourRow{"Black3261", 3261, kBlack},
        ColourRow{"Black3266", 3266, kBlack}, ColourRow{"Black3363", 3363, kBlack},
        ColourRow{"DarkGreen3271", 3271, kDarkGreen}, ColourRow{"DarkGreen3273", 3273, kDarkGreen},
        ColourRow{"Grey3281", 3281, kGrey}, ColourRow{"Grey3282", 3282, kGrey},
        ColourRow{"Outside3210", 3210, kBlack}, ColourRow{"Outside3214", 3214, kBlack},
        ColourRow{"Outside3226", 3226, kBlack}, ColourRow{"Outside3246", 3246, kBlack},
        ColourRow{"Outside3324", 3324, kBlack}, ColourRow{"Outside3333", 3333, kBlack},
        ColourRow{"Outside3344", 3344, kBlack}, ColourRow{"Outside3353", 3353, kBlack},
        ColourRow{"Outside3410", 3410, kBlack}, ColourRow{"Outside3412", 3412, kBlack},
        ColourRow{"Outside3283", 3283, kBlack}, ColourRow{"Unnumbered", -1, kBlack},
        ColourRow{"DialogItself", 0, kBlack}, ColourRow{"Button3001", 3001, kBlack},
        ColourRow{"CheckBox3151", 3151, kBlack}, ColourRow{"Icon1201", 1201, kBlack}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// The name says what is special about the sizes; expected is the window's top left corner.
struct CentreRow {
    const char* name;
    Size screen;
    Size window;
    Point expected;
};

class Centring : public ::testing::TestWithParam<CentreRow> {};

TEST_P(Centring, PlacesTheWindowInTheMiddleAndNeverAboveOrLeftOfTheScreen) {
    const CentreRow row = GetParam();
    // Each axis gets half of the spare space, rounded down, or 0 if there is none. For 401 by 301
    // on 1024 by 768 that is 623 / 2 = 311 and 467 / 2 = 233; for 900 by 300 on 640 by 480 it is 0
    // and 90.
    EXPECT_EQ(CentredOrigin(row.screen, row.window), row.expected);
}

// A window larger than the screen used to land between 16384 and 32767 pixels, out of reach.
INSTANTIATE_TEST_SUITE_P(
    Cases, Centring,
    ::testing::Values(CentreRow{"Even", {1024, 768}, {400, 300}, {312, 234}},
                      CentreRow{"OddPixelGoesRightAndBottom", {1024, 768}, {401, 301}, {311, 233}},
                      CentreRow{"ExactlyTheScreen", {800, 600}, {800, 600}, {0, 0}},
                      CentreRow{"WiderThanTheScreen", {640, 480}, {900, 300}, {0, 90}},
                      CentreRow{"TallerThanTheScreen", {640, 480}, {300, 481}, {170, 0}},
                      CentreRow{"LargerBothWays", {320, 200}, {1000, 900}, {0, 0}}),
    [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

TEST(DialogLook, CentringMovesKeepsTheSizeShowsAndReadsTheScreenAfresh) {
    FakeDialog dialog;
    dialog.visible = false;
    // The rectangle holds edges, not a size: this one is 400 by 300. Centred on 1024 by 768 it
    // moves by 307 and 229, so the right edge goes from 405 to 712 and the bottom from 305 to 534.
    dialog.rect = {5, 5, 405, 305};
    CentreDialog(dialog);
    EXPECT_EQ(dialog.rect, (Rect{312, 234, 712, 534}));
    EXPECT_TRUE(dialog.visible);

    dialog.screen = {1920, 1080};  // the resolution changed
    // Now (1920 - 400) / 2 = 760 and (1080 - 300) / 2 = 390. A screen size kept from the first
    // call would leave the dialog at 312, 234.
    CentreDialog(dialog);
    EXPECT_EQ(dialog.rect, (Rect{760, 390, 1160, 690}));
}

TEST(DialogLook, ApplySetsTheClassBrushAndIconThenCentres) {
    FakeDialog dialog;
    // A width of 400 gives the left edge of 312 checked below, (1024 - 400) / 2, so this test too
    // relies on the fake's default screen.
    dialog.rect = {0, 0, 400, 300};
    ApplyDialogLook(dialog, 1202);
    EXPECT_EQ(dialog.classBackground, Brush::LightGrey);
    EXPECT_EQ(dialog.classIcon, 1202);
    EXPECT_EQ(dialog.rect.left, 312);
}

TEST(DialogLook, AColourRequestWithoutADeviceContextStillGetsTheBrush) {
    // No device context is set, so there is nothing to colour and only the answer can be checked.
    // The number 3241 is a dark red one in the table above.
    Message message;
    message.kind = Message::Kind::CtlColour;
    message.controlId = 3241;
    const Answer answer = ColourAnswer(message);
    EXPECT_TRUE(answer.handled);
    EXPECT_EQ(answer.brush, Brush::LightGrey);
}

}  // namespace
}  // namespace zv::test
