// The frame a user sees, told from what X has of a mapped window and where it was asked to be.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/qt/windows/frame_extents.h"
#include "platform/qt/windows/window_hints.h"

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

// What each window manager tells of a mapped window's frame, and the frame the program then
// places it by: a told frame replaces the guess it was placed with before mapping.
struct ToldCase {
    const char* name;
    std::optional<QMargins> told;
    QMargins guess;
    bool captioned;
    QMargins taken;
};

class MeasuredFrameTest : public testing::TestWithParam<ToldCase> {};

TEST_P(MeasuredFrameTest, ReplacesTheGuess) {
    const ToldCase& c = GetParam();
    EXPECT_EQ(qt::MeasuredFrame(c.told, c.guess, c.captioned), c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Managers, MeasuredFrameTest,
    testing::Values(
        // openbox and xfwm4 answer the request before mapping, as they then draw.
        ToldCase{"AnsweredAsDrawn", QMargins(1, 20, 1, 1), QMargins(1, 20, 1, 1), true,
                 QMargins(1, 20, 1, 1)},
        // KWin takes no request: the guess was the last frame, or none at all.
        ToldCase{"NoRequestGuessNone", QMargins(0, 41, 0, 0), QMargins(), true,
                 QMargins(0, 41, 0, 0)},
        // mutter answers zeros for some hints but draws a 37-pixel caption.
        ToldCase{"ZeroAnswerThenDrawn", QMargins(0, 37, 0, 0), QMargins(), true,
                 QMargins(0, 37, 0, 0)},
        // Before the manager has told anything, or told zeros for a captioned window.
        ToldCase{"NothingToldYet", std::nullopt, QMargins(0, 37, 0, 0), true,
                 QMargins(0, 37, 0, 0)},
        ToldCase{"ZeroForACaption", QMargins(), QMargins(5, 29, 5, 5), true, QMargins(5, 29, 5, 5)},
        ToldCase{"ZeroWithoutCaption", QMargins(), QMargins(5, 29, 5, 5), false, QMargins()}),
    [](const testing::TestParamInfo<ToldCase>& row) { return std::string(row.param.name); });

// What a caption offers, in the words a window manager reads: moving always, and a decorations
// word that is never zero, which some managers read as "no frame" (mutter then tells no frame).
struct OfferCase {
    const char* name;
    qt::WindowOffer offer;
    unsigned long functions;
    unsigned long decorations;
};

class MotifWordsTest : public testing::TestWithParam<OfferCase> {};

TEST_P(MotifWordsTest, SayWhatIsOffered) {
    const OfferCase& c = GetParam();
    const qt::MotifWords words = qt::MotifWordsOf(c.offer);
    EXPECT_EQ(words.functions, c.functions);
    EXPECT_EQ(words.decorations, c.decorations);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, MotifWordsTest,
    testing::Values(
        // The intro and About: caption and border, nothing to press.
        OfferCase{"NoBoxes", {}, 0x4, 0xa},
        // The main dialog: its minimise box, and a close that is its Exit.
        OfferCase{"MinimiseAndClose", {.minimize = true, .close = true}, 0x2c, 0x2a},
        // A message box closes (as No), the file dialog also resizes and maximises.
        OfferCase{"CloseOnly", {.close = true}, 0x24, 0xa},
        OfferCase{"FileDialog", {.resize = true, .maximize = true, .close = true}, 0x36, 0x4e}),
    [](const testing::TestParamInfo<OfferCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zv::test
