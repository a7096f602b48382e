// The frame a user sees, told from what X has of a mapped window and where it was asked to be.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/qt/frame_extents.h"

namespace zv::test {
namespace {

struct MarginsCase {
    const char* name;
    qt::XPlacement placed;
    std::optional<QPoint> mappedAt;
    std::optional<QMargins> visible;
};

class FrameMarginsTest : public testing::TestWithParam<MarginsCase> {};

TEST_P(FrameMarginsTest, LeavesOutWhatIsNotSeen) {
    const MarginsCase& c = GetParam();
    EXPECT_EQ(qt::VisibleFrameMargins(c.placed, c.mappedAt), c.visible);
}

// A 508 x 297 client whose visible frame was asked at 150,90.
INSTANTIATE_TEST_SUITE_P(
    Managers, FrameMarginsTest,
    testing::Values(
        // A 32-pixel shadow around a 6-pixel border and a 27-pixel caption.
        MarginsCase{"ShadowAroundTheFrame",
                    {{156, 117, 508, 297}, {118, 58, 584, 394}},
                    QPoint(150, 90),
                    QMargins(6, 27, 6, 6)},
        // The frame's own corner where it was asked: nothing to leave out.
        MarginsCase{"FrameWhereAsked",
                    {{151, 112, 508, 297}, {150, 90, 510, 320}},
                    QPoint(150, 90),
                    QMargins(1, 22, 1, 1)},
        // Placed elsewhere by the manager: the distance says nothing of the frame.
        MarginsCase{"PlacedElsewhere",
                    {{406, 317, 508, 297}, {400, 290, 520, 330}},
                    QPoint(150, 90),
                    std::nullopt},
        MarginsCase{"AskedBeyondTheClient",
                    {{156, 117, 508, 297}, {118, 58, 584, 394}},
                    QPoint(160, 90),
                    std::nullopt},
        // A compositor's own place for a dialog, its shadow's corner at 32,32.
        MarginsCase{"PlacedByTheCompositor",
                    {{70, 91, 420, 308}, {32, 32, 496, 405}},
                    QPoint(430, 341),
                    std::nullopt},
        MarginsCase{"NeverAsked",
                    {{156, 117, 508, 297}, {118, 58, 584, 394}},
                    std::nullopt,
                    QMargins(38, 59, 38, 38)},
        MarginsCase{
            "NoFrame", {{150, 90, 508, 297}, {150, 90, 508, 297}}, QPoint(150, 90), QMargins()}),
    [](const testing::TestParamInfo<MarginsCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zv::test
