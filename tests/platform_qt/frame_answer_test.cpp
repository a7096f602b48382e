// The frame asked of an X window manager before mapping: taken when the manager answers, at once
// or late, and given up within its bound when the manager lists the request but never answers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QWidget>
#include <chrono>
#include <optional>
#include <string>

#include "platform/qt/windows/frame_extents.h"
#include "tests/platform_qt/stand_in_manager.h"

namespace zv::test {
namespace {

struct AnswerCase {
    const char* name;
    std::optional<std::chrono::milliseconds> answerAfter;
    std::optional<QMargins> expected;
};

class FrameAnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(FrameAnswerTest, TakesTheAnswerOrGivesUpWithinItsBound) {
    const AnswerCase& c = GetParam();
    const StandInManager manager(
        {.answerAfter = c.answerAfter, .listsFrameRequest = true, .listsActivation = false});
    ASSERT_TRUE(manager.Ready()) << "no X display";
    QWidget window;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(qt::ExpectedFrameMargins(&window, true, false), c.expected);
    EXPECT_LT(clock.elapsed(), 5000) << "the wait for the answer is not bounded";
}

INSTANTIATE_TEST_SUITE_P(
    Managers, FrameAnswerTest,
    testing::Values(AnswerCase{"AtOnce", std::chrono::milliseconds(0), QMargins(4, 24, 5, 6)},
                    AnswerCase{"Late", std::chrono::milliseconds(300), QMargins(4, 24, 5, 6)},
                    AnswerCase{"Never", std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<AnswerCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zv::test
