// A fresh Qt window system per test, with scripted prompts and a recording procedure.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "platform/qt/qt_window_system.h"
#include "tests/platform_qt/scripted_prompts.h"

namespace zv::test {

inline constexpr std::uint32_t kChild = 0x50000000;
inline constexpr std::uint32_t kPopupCaption = 0x90C00040;

// Tests build a dialog with Create, whose messages all go through Recorder into log, and then read
// log or Commands. The on... callbacks let a test act on or answer chosen messages.
class QtPlatformTest : public testing::Test {
  protected:
    QtPlatformTest() {
        auto scripted = std::make_unique<ScriptedPrompts>();
        // The raw pointer is taken before the move hands ownership to the window system, so
        // prompts is valid only while platform lives.
        prompts = scripted.get();
        platform = std::make_unique<qt::QtWindowSystem>(
            std::move(scripted), std::filesystem::path(runtime.path().toStdString()),
            QStringList{QStringLiteral(ZV_MODULE_DIR)});
    }
    ~QtPlatformTest() override {
        // Reset by hand because members die in reverse order: log and the callbacks, declared
        // after platform, would otherwise be gone while it is torn down, and Recorder uses them
        // through this.
        platform.reset();
        QApplication::processEvents();
    }

    // Records every message; InitDialog and CtlColour answer as set below.
    DialogProc Recorder() {
        return [this](Dialog& dialog, const Message& message) -> Answer {
            // Logged before any callback runs, so a callback finds its own message last in log.
            log.push_back(message);
            if (message.kind == Message::Kind::InitDialog) {
                if (onInit) {
                    onInit(dialog);
                }
                return initHandled ? Answer::Handled() : Answer::NotHandled();
            }
            // onCommand only observes: the answer is still NotHandled, unlike onColour, whose
            // answer is returned.
            if (message.kind == Message::Kind::Command && onCommand) {
                onCommand(dialog, message);
            }
            if (message.kind == Message::Kind::CtlColour && onColour) {
                return onColour(message);
            }
            if (message.kind == Message::Kind::DropFiles && onDrop) {
                onDrop(*message.drop);
            }
            return Answer::NotHandled();
        };
    }

    // Copies in order of arrival, counted from the start of the test as log is never cleared here.
    std::vector<Message> Commands() const {
        std::vector<Message> commands;
        for (const Message& m : log) {
            if (m.kind == Message::Kind::Command) {
                commands.push_back(m);
            }
        }
        return commands;
    }

    qt::QtDialog* Create(const DialogTemplate& dialog) {
        Dialog* created = platform->CreateDialog(dialog, nullptr, Recorder());
        return platform->AsQtDialog(created);
    }

    QTemporaryDir runtime;
    ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<qt::QtWindowSystem> platform;
    std::vector<Message> log;
    bool initHandled = true;
    std::function<void(Dialog&)> onInit;
    std::function<void(Dialog&, const Message&)> onCommand;
    std::function<Answer(const Message&)> onColour;
    std::function<void(FileDrop&)> onDrop;
};

}  // namespace zv::test
