// The frame asked of an X window manager before mapping: taken when the manager answers, at once
// or late, and given up within its bound when the manager lists the request but never answers,
// which the run's later windows then wait for no longer.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QWidget>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/windows/frame_extents.h"
#include "platform/qt/windows/top_level_window.h"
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
    const qt::FrameEstimate estimate =
        qt::ExpectedFrameMargins(&window, true, false, qt::kFrameAnswerWait);
    EXPECT_EQ(estimate.frame, c.expected);
    EXPECT_EQ(estimate.unanswered, !c.expected);
    EXPECT_LT(clock.elapsed(), 5000) << "the wait for the answer is not bounded";
}

INSTANTIATE_TEST_SUITE_P(
    Managers, FrameAnswerTest,
    testing::Values(AnswerCase{"AtOnce", std::chrono::milliseconds(0), QMargins(4, 24, 5, 6)},
                    AnswerCase{"Late", std::chrono::milliseconds(300), QMargins(4, 24, 5, 6)},
                    AnswerCase{"Never", std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<AnswerCase>& test) { return std::string(test.param.name); });

// What one run has learnt of the manager's frames, shared by its windows.
class RunMemory final : public qt::FrameMemory {
  public:
    std::optional<QMargins> LastFrame() const override { return last_; }
    void SetLastFrame(QMargins frame) override { last_ = frame; }
    bool FrameRequestWentUnanswered() const override { return unanswered_; }
    void NoteFrameRequestUnanswered() override { unanswered_ = true; }

  private:
    std::optional<QMargins> last_;
    bool unanswered_ = false;
};

TEST(FrameMemoryTest, ASilentManagerCostsOnlyTheRunsFirstWindowTheFullWait) {
    const StandInManager manager(
        {.answerAfter = std::nullopt, .listsFrameRequest = true, .listsActivation = false});
    ASSERT_TRUE(manager.Ready()) << "no X display";
    RunMemory memory;
    std::vector<qint64> waited;
    for (int i = 0; i < 3; ++i) {
        QWidget widget;
        qt::TopLevelWindow window(widget, memory, true, [] { return qt::WindowOffer{}; });
        QElapsedTimer clock;
        clock.start();
        window.WindowRect();  // a window being made counts the frame it is about to get
        waited.push_back(clock.elapsed());
    }
    EXPECT_EQ(manager.FrameRequests(), 3) << "each window still asks";
    EXPECT_GE(waited[0], qt::kFrameAnswerWait.count());
    EXPECT_LT(waited[1], qt::kFrameAnswerWait.count()) << "the second window waited in full";
    EXPECT_LT(waited[2], qt::kFrameAnswerWait.count()) << "the third window waited in full";
}

}  // namespace
}  // namespace zv::test
