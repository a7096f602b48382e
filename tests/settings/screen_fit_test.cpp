// FitToScreens: a placement from the settings file made to fit the screens there are.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/screen_fit.h"

namespace zv {
namespace {

// A table checks how FitToScreens turns a wanted corner and size into a placement, given the
// window's current rectangle and the list of screens. A Rect holds left, top, right and bottom, so
// this one is 762 - 262 = 500 wide, while a WindowPlacement holds a corner, a width and a height.
constexpr Rect kCurrent{262, 184, 762, 584};  // centred on the first screen, 500 x 400
const std::vector<Rect> kOneScreen{{0, 0, 1024, 768}};
// A 1920 x 1080 screen right of the first, and a gap below it.
const std::vector<Rect> kTwoScreens{{0, 0, 1024, 768}, {1024, 0, 2944, 1080}};

struct FitCase {
    const char* name;
    std::vector<Rect> screens;
    WindowPlacement wanted;
    WindowPlacement placed;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, PlacesWithinTheScreens) {
    const FitCase& c = GetParam();
    EXPECT_EQ(FitToScreens(c.wanted, kCurrent, c.screens), c.placed);
}

// The size is cut first and the corner judged afterwards: from -5000 a width of 6000 reaches 1000,
// but cut to 1024 it ends at -3976, off the screen, so the current corner is taken. Right and
// bottom edges lie outside a screen, hence a window at 1024 only touches it. The cut never goes
// below the current 500 x 400, even on a screen of 320 x 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fit,
    ::testing::Values(
        FitCase{"OnTheScreenStaysExactly", kOneScreen, {150, 90, 520, 330}, {150, 90, 520, 330}},
        FitCase{"PartlyOffStays", kOneScreen, {-400, 600, 520, 330}, {-400, 600, 520, 330}},
        FitCase{"TheWholeScreenStays", kOneScreen, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        FitCase{"LargerIsCutToTheScreen", kOneScreen, {10, 20, 20000, 20000}, {10, 20, 1024, 768}},
        FitCase{"OffEveryScreenTakesTheCurrentCorner",
                kOneScreen,
                {27648, -27648, 520, 330},
                {262, 184, 520, 330}},
        FitCase{"JustTouchingIsOff", kOneScreen, {1024, 0, 520, 330}, {262, 184, 520, 330}},
        FitCase{"CutSizeThatLeavesTheScreenIsCentred",
                kOneScreen,
                {-5000, 10, 6000, 300},
                {262, 184, 1024, 300}},
        FitCase{"ExtremeValuesDoNotOverflow",
                kOneScreen,
                {2147483647, -2147483647 - 1, 2147483647, 2147483647},
                {262, 184, 1024, 768}},
        FitCase{"CutToTheScreenThatShowsMost",
                kTwoScreens,
                {1500, 100, 3000, 3000},
                {1500, 100, 1920, 1080}},
        FitCase{
            "InTheGapBelowASmallerScreen", kTwoScreens, {100, 900, 520, 100}, {262, 184, 520, 100}},
        FitCase{"TheTemplatesSizeStandsOnATinyScreen",
                {{0, 0, 320, 200}},
                {0, 0, 800, 600},
                {0, 0, 500, 400}},
        FitCase{"NoScreenKnownKeepsTheWindow", {}, {0, 0, 20000, 20000}, {262, 184, 500, 400}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zv
