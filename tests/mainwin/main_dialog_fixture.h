// A main dialog created on the scripted platform, in a private current directory and in UTC.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainwin/main_dialog.h"
#include "mainwin/options_menu.h"
#include "resources/ids.h"
#include "resources/templates.h"
#include "state/app_state.h"
#include "tests/mainwin/test_env.h"
#include "tests/support/fake_window_system.h"

namespace zv::test {

// Stands in for a set of dropped files. Finish only counts its calls, so a test can tell a drop
// that was never finished from one finished twice.
class FakeDrop : public FileDrop {
  public:
    explicit FakeDrop(std::vector<std::string> files) : paths(std::move(files)) {}
    int Count() const override { return static_cast<int>(paths.size()); }
    std::string Path(int index, std::size_t cap) const override {
        // The index is checked before it is used. A path as long as cap still passes: with cap 5,
        // "/a/bc" comes back whole and "/a/bcd" comes back empty, never cut short.
        if (index < 0 || index >= Count() || paths[index].size() > cap) {
            return {};
        }
        return paths[index];
    }
    void Finish() override { ++finished; }

    std::vector<std::string> paths;
    int finished = 0;
};

class MainDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The procedure already runs inside this call for the dialog's initialisation, before
        // app.mainDialog is assigned below. Capturing this lets it reach the fixture's app on
        // every later message.
        Dialog* created = platform.CreateDialog(
            kMainTemplate, nullptr,
            [this](Dialog& d, const Message& m) { return MainDialog(app, d, m); });
        ASSERT_NE(created, nullptr);
        dialog = static_cast<SystemDialog*>(created);
        app.mainDialog = dialog;
        BuildOptionsMenu(app);
    }

    Answer Command(int id, int code = notify::kClicked) { return dialog->Command(id, code); }
    // The message carries only a pointer, so the drop stays the test's own and can be inspected
    // after Send returns.
    Answer Drop(FakeDrop& drop) {
        Message message;
        message.kind = Message::Kind::DropFiles;
        message.drop = &drop;
        return dialog->Send(message);
    }
    Answer Sys(SysCommand command) {
        Message message;
        message.kind = Message::Kind::SysCommand;
        message.sysCommand = command;
        return dialog->Send(message);
    }
    std::string Field(int id) const { return dialog->Text(id); }
    bool Checked(int id) const { return dialog->Checked(id); }
    // A file in the work directory stamped 2001/02/03 04:05:06.
    std::string OldFile(const std::string& name) {
        return MakeFile(work.Path() / name, LocalTime(2001, 2, 3, 4, 5, 6));
    }
    void EnterNewDate(const std::string& text) {
        dialog->SetItemText(ids::kNewDateField, text);
        // Clicking the box flips the option, so it is clicked only while off; a second call with
        // another date would otherwise switch it off again.
        if (app.entry.newDate == 0) {
            Command(ids::kNewDateCheckBox);
        }
    }

    // Members are built in this order: the zone is in force before any stamp is made with
    // LocalTime, and platform exists before app is built from it.
    ScopedTimeZone zone{"UTC"};
    ScopedWorkDir work;
    FakeWindowSystem platform;
    AppState app{platform};
    SystemDialog* dialog = nullptr;
};

}  // namespace zv::test
