// A dialog that takes the focus for a file dropped on it asks the window manager with the drop's
// time, against a stand-in manager on an X display of its own: with the last time Qt saw, the
// request would be older than what the user did elsewhere before the drop, and a manager that
// keeps the focus from stale requests would refuse it.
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

// Drops path on window at its client point (x, y), as a file manager does, while this
// process's event loop answers the drop; the drop's time, or nothing when it failed.
std::optional<unsigned long> DropOn(QWidget* window, int x, int y, const char* path) {
    const QPoint at = window->mapToGlobal(QPoint(x, y));
    QProcess tool;
    tool.start(QStringLiteral(ZV_XDND_DROP),
               {QString::number(window->winId()), QString::number(at.x()), QString::number(at.y()),
                QString::fromUtf8(path)});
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

TEST_F(QtPlatformTest, FocusForADropIsAskedWithTheDropsTime) {
    const StandInManager& manager = Manager();
    ASSERT_TRUE(manager.Ready()) << "no X display";
    qt::QtDialog* dialog = Create(kDialog);
    ASSERT_NE(dialog, nullptr);
    int drops = 0;
    onDrop = [&](FileDrop& drop) {
        ++drops;
        drop.Finish();
        dialog->FocusWindow();  // as the main dialog answers a drop
    };
    dialog->AcceptFiles(true);
    dialog->Show(ShowCommand::Show);
    QWidget* window = dialog->Window();
    ASSERT_TRUE(QTest::qWaitFor([window] { return window->isVisible(); }));  // shown soon after
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    GiveFocus(window->winId());
    ASSERT_TRUE(QTest::qWaitFor([window] { return window->isActiveWindow(); }));
    // The user works in another program, then drags a file from there.
    const OtherProgram other;
    ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isActiveWindow(); }));
    const std::size_t before = manager.Activations().size();

    const std::optional<unsigned long> dropped = DropOn(window, 4, 4, "/tmp/dropped file.txt");
    ASSERT_TRUE(dropped) << "the drop failed";
    ASSERT_EQ(drops, 1);
    std::vector<ActivationRequest> asked;
    QElapsedTimer clock;
    clock.start();
    while (asked.empty() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
        const std::vector<ActivationRequest> all = manager.Activations();
        asked.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }
    ASSERT_FALSE(asked.empty()) << "the drop asked for no focus";
    for (const ActivationRequest& request : asked) {
        EXPECT_EQ(request.window, window->winId());
        EXPECT_EQ(request.source, 1U) << "an application's request";
        EXPECT_EQ(request.time, *dropped) << "not the time of the drop";
    }
}

}  // namespace
}  // namespace zv::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    zv::test::Manager();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
