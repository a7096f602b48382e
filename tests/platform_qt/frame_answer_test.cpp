// The frame asked of an X window manager before mapping: taken when the manager answers, at once
// or late, and given up within its bound when the manager lists the request but never answers.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/qt/windows/frame_extents.h"

namespace zv::test {
namespace {

xcb_atom_t AtomOf(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Lists _NET_REQUEST_FRAME_EXTENTS as a window manager does, and answers each request after
// answerAfter (or never), on a connection and a thread of its own.
class StandInManager {
  public:
    explicit StandInManager(std::optional<std::chrono::milliseconds> answerAfter)
        : answerAfter_(answerAfter), connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        request_ = AtomOf(connection_, "_NET_REQUEST_FRAME_EXTENTS");
        extents_ = AtomOf(connection_, "_NET_FRAME_EXTENTS");
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t supported[] = {request_, extents_};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root,
                            AtomOf(connection_, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 2, supported);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_),
                                            nullptr));  // all of it in place before the test
        ready_ = true;
        thread_ = std::thread([this] { Serve(); });
    }
    ~StandInManager() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        xcb_disconnect(connection_);
    }
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

    bool Ready() const { return ready_; }

  private:
    void Serve() {
        while (!stop_) {
            pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&readable, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                    message->type == request_ && answerAfter_) {
                    std::this_thread::sleep_for(*answerAfter_);
                    const std::uint32_t frame[] = {4, 5, 24, 6};  // left, right, top, bottom
                    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, message->window,
                                        extents_, XCB_ATOM_CARDINAL, 32, 4, frame);
                    xcb_flush(connection_);
                }
                std::free(event);
            }
        }
    }

    std::optional<std::chrono::milliseconds> answerAfter_;
    xcb_connection_t* connection_;
    xcb_atom_t request_ = XCB_ATOM_NONE;
    xcb_atom_t extents_ = XCB_ATOM_NONE;
    bool ready_ = false;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

struct AnswerCase {
    const char* name;
    std::optional<std::chrono::milliseconds> answerAfter;
    std::optional<QMargins> expected;
};

class FrameAnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(FrameAnswerTest, TakesTheAnswerOrGivesUpWithinItsBound) {
    const AnswerCase& c = GetParam();
    const StandInManager manager(c.answerAfter);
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
