// Dialog units to pixels, for several font scales.
#include <gtest/gtest.h>

#include "platform/qt/dialogs/dialog_units.h"

namespace zv::test {
namespace {

// Checks the conversion of dialog units to pixels against hand-worked rectangles, and that the
// dialog font yields a usable scale. Each row pairs a scale, average character width then height,
// with a rectangle as x, y, width and height, and its name labels the test.
struct UnitsCase {
    const char* name;
    qt::DialogUnitScale scale;
    QRect units;
    QRect pixels;
};

class DialogUnitsTest : public testing::TestWithParam<UnitsCase> {};

// Sizes come from the converted edges: at width 7, left 38 gives 66 and right 228 gives 399, so
// the width is 333, where 190 converted alone would give 332.
TEST_P(DialogUnitsTest, ConvertsEachEdge) {
    const UnitsCase& c = GetParam();
    EXPECT_EQ(qt::DialogUnitsToPixels(c.units, c.scale), c.pixels);
}

// x = units * width / 4 and y = units * height / 8, each edge on its own, fractions dropped.
INSTANTIATE_TEST_SUITE_P(
    Scales, DialogUnitsTest,
    testing::Values(UnitsCase{"Base6x13", {6, 13}, {8, 8, 240, 154}, {12, 13, 360, 250}},
                    UnitsCase{"Base8x16", {8, 16}, {8, 8, 240, 154}, {16, 16, 480, 308}},
                    UnitsCase{"Base7x15", {7, 15}, {38, 37, 190, 12}, {66, 69, 333, 22}},
                    UnitsCase{"Base5x11", {5, 11}, {4, 32, 230, 1}, {5, 44, 287, 1}},
                    UnitsCase{"OddEdgesRoundAlike", {7, 13}, {1, 1, 1, 1}, {1, 1, 2, 2}},
                    UnitsCase{"NegativeFloors", {6, 13}, {-3, -3, 3, 3}, {-5, -5, 5, 5}},
                    UnitsCase{"Zero", {6, 13}, {0, 0, 0, 0}, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<UnitsCase>& row) { return std::string(row.param.name); });

// Only loose bounds are checked, because the font found depends on the machine.
TEST(DialogFontTest, HelvResolvesToAScalableSansSerif) {
    const QFont font = qt::DialogFont("Helv", 8);
    const qt::DialogUnitScale scale = qt::ScaleOf(font);
    EXPECT_GT(scale.averageCharWidth, 3);
    EXPECT_GT(scale.charHeight, scale.averageCharWidth);
}

}  // namespace
}  // namespace zv::test
