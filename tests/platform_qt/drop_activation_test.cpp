// A dialog that takes the focus for a file dropped on it asks the window manager with the drop's
// time, against a stand-in manager on an X display of its own: with the last time Qt saw, the
// request would be older than what the user did elsewhere before the drop, and a manager that
// keeps the focus from stale requests would refuse it. A drop time that fits nothing the drag
// and the server have shown is not used.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/qt/windows/drop_time.h"
#include "tests/platform_qt/qt_fixture.h"
#include "tests/platform_qt/stand_in_manager.h"

namespace zv::test {
namespace {

// In place before the application starts, as Qt reads what the manager lists only then.
StandInManager& Manager() {
    static StandInManager manager(
        {.answerAfter = std::nullopt, .listsFrameRequest = false, .listsActivation = true});
    return manager;
}

constexpr ControlTemplate kControls[] = {
    {"button", 3001, "&Run", 60, 40, 40, 16, kChild | ws::kTabStop},
};
constexpr DialogTemplate kDialog{1, kPopupCaption, "Drops", "Helv", 8, 8, 8, 120, 80, kControls};

// Gives window the focus, as a manager does on the user's request.
void GiveFocus(xcb_window_t window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_disconnect(connection);
}

// Another program's window, which the user gave the focus.
class OtherProgram {
  public:
    OtherProgram() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root, 600, 600, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
            const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
            std::free(event);
            if (mapped) {
                break;
            }
        }
        GiveFocus(window_);
    }
    ~OtherProgram() { xcb_disconnect(connection_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

  private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

// The server's time now, off a property change on a window of a connection of its own.
unsigned long ServerNow() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    unsigned long now = 0;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const xcb_window_t window = xcb_generate_id(connection);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, 0, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(connection);
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
            const bool changed = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
            if (changed) {
                now = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            }
            std::free(event);
            if (changed) {
                break;
            }
        }
    }
    xcb_disconnect(connection);
    return now;
}

// Drops path on window at its client point (x, y), as a file manager does, while this
// process's event loop answers the drop; the time the button was let go, or nothing when it
// failed. A wild drop names a time ten days before that instead.
std::optional<unsigned long> DropOn(QWidget* window, int x, int y, const char* path,
                                    bool wildTime = false) {
    const QPoint at = window->mapToGlobal(QPoint(x, y));
    QStringList arguments{QString::number(window->winId()), QString::number(at.x()),
                          QString::number(at.y()), QString::fromUtf8(path)};
    if (wildTime) {
        arguments.prepend(QStringLiteral("--wild-time"));
    }
    QProcess tool;
    tool.start(QStringLiteral(ZV_XDND_DROP), arguments);
    QElapsedTimer clock;
    clock.start();
    while (!tool.waitForFinished(10) && clock.elapsed() < 30000) {
        QCoreApplication::processEvents();
    }
    if (tool.state() != QProcess::NotRunning || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        return std::nullopt;
    }
    bool number = false;
    const unsigned long time = tool.readAllStandardOutput().trimmed().toULong(&number);
    return number ? std::optional<unsigned long>(time) : std::nullopt;
}

// A dialog that takes drops, shown and active, then left for another program's window; the
// requests for the focus its drops make land in asked.
class DropActivationTest : public QtPlatformTest {
  protected:
    void SetUp() override {
        QtPlatformTest::SetUp();
        ASSERT_TRUE(Manager().Ready()) << "no X display";
        dialog_ = Create(kDialog);
        ASSERT_NE(dialog_, nullptr);
        onDrop = [this](FileDrop& drop) {
            ++drops_;
            drop.Finish();
            dialog_->FocusWindow();  // as the main dialog answers a drop
        };
        dialog_->AcceptFiles(true);
        dialog_->Show(ShowCommand::Show);
        window_ = dialog_->Window();
        ASSERT_TRUE(QTest::qWaitFor([this] { return window_->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        GiveFocus(window_->winId());
        ASSERT_TRUE(QTest::qWaitFor([this] { return window_->isActiveWindow(); }));
        // The user works in another program, then drags a file from there.
        other_.emplace();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->isActiveWindow(); }));
    }

    // The requests for the focus made after the first before ones, waited for until there is one.
    std::vector<ActivationRequest> AskedSince(std::size_t before) const {
        std::vector<ActivationRequest> asked;
        QElapsedTimer clock;
        clock.start();
        while (asked.empty() && clock.elapsed() < 5000) {
            QCoreApplication::processEvents();
            const std::vector<ActivationRequest> all = Manager().Activations();
            asked.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        }
        return asked;
    }

    qt::QtDialog* dialog_ = nullptr;
    QWidget* window_ = nullptr;
    int drops_ = 0;
    std::optional<OtherProgram> other_;
};

TEST_F(DropActivationTest, FocusForADropIsAskedWithTheDropsTime) {
    const std::size_t before = Manager().Activations().size();
    const std::optional<unsigned long> dropped = DropOn(window_, 4, 4, "/tmp/dropped file.txt");
    ASSERT_TRUE(dropped) << "the drop failed";
    ASSERT_EQ(drops_, 1);
    const std::vector<ActivationRequest> asked = AskedSince(before);
    ASSERT_FALSE(asked.empty()) << "the drop asked for no focus";
    for (const ActivationRequest& request : asked) {
        EXPECT_EQ(request.window, window_->winId());
        EXPECT_EQ(request.source, 1U) << "an application's request";
        EXPECT_EQ(request.time, *dropped) << "not the time of the drop";
    }
}

// The drop names a time ten days old, its positions the server's: the request carries a time of
// the drag's, no earlier than the moment the button was let go and no later than the server's
// time once the drop is over.
TEST_F(DropActivationTest, AWildDropTimeIsNotUsed) {
    const std::size_t before = Manager().Activations().size();
    const std::optional<unsigned long> released =
        DropOn(window_, 4, 4, "/tmp/dropped file.txt", true);
    const unsigned long over = ServerNow();
    ASSERT_TRUE(released) << "the drop failed";
    ASSERT_EQ(drops_, 1);
    const std::vector<ActivationRequest> asked = AskedSince(before);
    ASSERT_FALSE(asked.empty()) << "the drop asked for no focus";
    for (const ActivationRequest& request : asked) {
        EXPECT_EQ(request.window, window_->winId());
        EXPECT_GE(request.time, *released) << "older than the drop";
        EXPECT_LE(request.time, over) << "later than the server's time after the drop";
    }
}

struct DropTimeCase {
    const char* name;
    qt::DragTimes drag;
    std::uint32_t now;
    std::uint32_t want;
};

void PrintTo(const DropTimeCase& row, std::ostream* out) {
    *out << row.name;
}

class DropFocusTime : public ::testing::TestWithParam<DropTimeCase> {};

TEST_P(DropFocusTime, IsATimeTheDragAndTheServerHaveShown) {
    const DropTimeCase& row = GetParam();
    EXPECT_EQ(qt::FocusTimeForDrop(row.drag, row.now), row.want);
}

// The server's milliseconds wrap at 2^32; a wrapped time counts as later.
constexpr std::uint32_t kNearWrap = 0xFFFFFF00U;

INSTANTIATE_TEST_SUITE_P(
    Rows, DropFocusTime,
    ::testing::Values(
        DropTimeCase{"SaneDrop", {1000, 1500, 1800}, 2000, 1800},
        DropTimeCase{"DropAtEnter", {1000, {}, 1000}, 2000, 1000},
        DropTimeCase{"DropAtNow", {1000, 1500, 2000}, 2000, 2000},
        DropTimeCase{
            "NautilusDropTakesThePosition", {1942000, 1942952, 0xCC7AA700U}, 1943100, 1942952},
        DropTimeCase{"DropBeforeEnterTakesThePosition", {1000, 1500, 999}, 2000, 1500},
        DropTimeCase{"DropInTheFutureTakesThePosition", {1000, 1500, 2001}, 2000, 1500},
        DropTimeCase{"PositionBeforeEnterTakesNow", {1000, 990, 5}, 2000, 2000},
        DropTimeCase{"PositionInTheFutureTakesNow", {1000, 3000, 5}, 2000, 2000},
        DropTimeCase{"NoTimesNamedTakesNow", {1000, {}, {}}, 2000, 2000},
        DropTimeCase{"DropAcrossTheWrap", {kNearWrap, kNearWrap + 10U, 40}, 100, 40},
        DropTimeCase{"DropBeforeTheWrappedEnter", {kNearWrap, 30, kNearWrap - 5U}, 100, 30}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zv::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    zv::test::Manager();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
