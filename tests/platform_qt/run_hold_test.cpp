// A long run on the GUI thread: what it lets through between its turns and what waits for its end.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <future>
#include <thread>

#include "platform/qt/process/running_copy_channel.h"
#include "tests/platform_qt/qt_fixture.h"

namespace zv::test {
namespace {

// Plays the part of a long run on the GUI thread, bracketed by BeginBusyPointer and
// EndBusyPointer, and checks what the dialog does meanwhile. TurnUntil stands for the run's work
// loop: it calls KeepResponsive again and again until a condition holds. Input made during the run
// must leave the fixture's log empty until the run has ended and the event loop turns again. A
// second start, made from another thread, must get its answer during the run, while its effect on
// the window waits.
constexpr ControlTemplate kRunControls[] = {
    {"edit", 3342, "", 40, 34, 60, 12, kChild | ws::kBorder | ws::kTabStop},
    {"button", 3001, "&Run", 20, 60, 40, 16, kChild | ws::kTabStop | bs::kDefPushButton},
};
constexpr DialogTemplate kRunDialog{
    1, kPopupCaption | ws::kMinimizeBox, "Run", "Helv", 8, 8, 8, 180, 90, kRunControls};

std::size_t Count(const std::vector<Message>& log, Message::Kind kind) {
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [kind](const Message& m) { return m.kind == kind; }));
}

// Returning false from the filter lets the watched window still handle its paint events, so
// counting does not change what is drawn.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Turns of a run until done says so or two seconds have passed.
template <class Done>
void TurnUntil(Dialog& dialog, const Done& done) {
    // Reaching the deadline is not reported, so callers check their condition again afterwards.
    // With 5 ms of sleep a turn, two seconds allow at most about 400 turns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        dialog.KeepResponsive();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_F(QtPlatformTest, RunRepaintsButEntersNoProcedureUntilItHasEnded) {
    onColour = [](const Message&) { return Answer::WithBrush(Brush::LightGrey); };
    qt::QtDialog* dialog = Create(kRunDialog);
    ASSERT_NE(dialog, nullptr);
    dialog->SetCloseCommand(2);
    dialog->Show(ShowCommand::Show);
    QWidget* window = dialog->Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* edit = qobject_cast<QLineEdit*>(dialog->ControlWidget(3342));
    ASSERT_NE(edit, nullptr);
    // Drops what creating and showing the dialog logged, so that the later checks for an empty log
    // speak of the run alone.
    log.clear();

    PaintCounter paints;
    window->installEventFilter(&paints);
    platform->BeginBusyPointer();
    bool timerFired = false;
    // A zero timer fires only when events are processed, so it proves that KeepResponsive turns
    // the event loop.
    QTimer::singleShot(0, [&] { timerFired = true; });
    qobject_cast<QAbstractButton*>(dialog->ControlWidget(3001))->click();
    window->close();
    dialog->OnDrop({"/tmp/dropped.txt"}, std::nullopt);
    window->update();
    TurnUntil(*dialog, [&] { return timerFired && paints.count > 0; });
    EXPECT_TRUE(timerFired) << "a turn of the run lets the loop's other work through";
    EXPECT_GT(paints.count, 0) << "a part to be repainted waited for the run's end";
    QTest::keyClicks(edit, "1999");
    EXPECT_EQ(edit->text(), QString()) << "the entry the run reads cannot change";
    EXPECT_EQ(dialog->GetItemText(3342, 10), "");
    dialog->SetItemText(3342, "2001/02/03");
    EXPECT_EQ(dialog->GetItemText(3342, 10), "2001/02/03") << "but the program still sets it";
    // The second argument limits the characters returned: 10 takes the whole date, 4 only its
    // year.
    EXPECT_EQ(dialog->GetItemText(3342, 4), "2001");
    // Emptied so that the keys typed after the run make up the whole text, "1999".
    dialog->SetItemText(3342, "");
    EXPECT_EQ(log.size(), 0U) << "the run's dialog was entered, first by message kind "
                              << (log.empty() ? -1 : static_cast<int>(log[0].kind));
    platform->EndBusyPointer();
    EXPECT_EQ(log.size(), 0U) << "the run's own procedure is still on the stack";

    // The held input arrives only once the event loop runs again, which this waiting check makes
    // happen.
    QTRY_COMPARE(Commands().size(), std::size_t{2});
    EXPECT_EQ(Commands()[0].command, 3001) << "the click, then the close request, in order";
    EXPECT_EQ(Commands()[1].command, 2);
    EXPECT_EQ(Count(log, Message::Kind::DropFiles), 1U);
    EXPECT_FALSE(edit->isReadOnly());
    QTest::keyClicks(edit, "1999");
    EXPECT_EQ(edit->text(), QStringLiteral("1999"));
}

TEST_F(QtPlatformTest, LaterStartDuringARunIsAnsweredAtOnceAndBroughtForwardAfterIt) {
    qt::QtDialog* dialog = Create(kRunDialog);
    ASSERT_NE(dialog, nullptr);
    dialog->Show(ShowCommand::Show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->Window()));
    platform->PublishRunningCopy(dialog);
    dialog->Show(ShowCommand::Minimize);
    ASSERT_TRUE(dialog->IsMinimized());

    platform->BeginBusyPointer();
    const std::filesystem::path dir(runtime.path().toStdString());
    // The caller needs a thread of its own, as its answer comes while this one turns the run.
    // Without the async policy the future could stay deferred and never become ready.
    std::future<qt::RunningCopyChannel::Answer> later = std::async(std::launch::async, [dir] {
        qt::RunningCopyChannel channel(dir);
        return channel.BringForward();
    });
    TurnUntil(*dialog,
              [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    ASSERT_EQ(later.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_EQ(later.get(), qt::RunningCopyChannel::Answer::CameForward)
        << "the later start would have started a copy of its own";
    EXPECT_TRUE(dialog->IsMinimized()) << "nothing of the window changes during the run";
    platform->EndBusyPointer();
    QTRY_VERIFY(!dialog->IsMinimized());
}

}  // namespace
}  // namespace zv::test
