// A main dialog, options menu and AppState for the load and save sequences, in a fresh directory.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "resources/ids.h"
#include "state/app_state.h"
#include "tests/settings/work_dir.h"
#include "tests/support/fake_window_system.h"

namespace zv::test {

struct PlacedAt {
    InsertAfter after = InsertAfter::Unchanged;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    unsigned flags = 0;
    friend bool operator==(const PlacedAt&, const PlacedAt&) = default;
};

// Records every placement with its arguments.
class PlacedDialog : public FakeDialog {
  public:
    std::vector<PlacedAt> placements;
    void SetWindowPos(InsertAfter after, int x, int y, int cx, int cy, unsigned flags) override {
        placements.push_back({after, x, y, cx, cy, flags});
        FakeDialog::SetWindowPos(after, x, y, cx, cy, flags);
    }
};

// Where start-up centred the main dialog on a 1024 x 768 screen.
inline constexpr Rect kCentred{262, 184, 762, 584};
inline constexpr int kIconSize = 36;

class SettingsRig {
  public:
    WorkDir dir;
    FakeWindowSystem system;
    AppState app{system};
    PlacedDialog dialog;
    Rect restored;  // the window's rectangle while it is minimised

    SettingsRig() {
        app.optionsMenu = system.CreatePopupMenu();
        for (int command = ids::kCmdHelp; command <= ids::kCmdStampSave; ++command) {
            app.optionsMenu->AppendString(command, "item");
        }
        dialog.rect = kCentred;
        // What the main dialog does with the two system commands, the minimised window's
        // rectangle being its icon's.
        dialog.proc = [this](Dialog&, const Message& message) {
            if (message.sysCommand == SysCommand::Minimize) {
                restored = dialog.rect;
                dialog.minimized = true;
                const IconPosition at = app.iconPosition;
                dialog.rect = {at.x, at.y, at.x + kIconSize, at.y + kIconSize};
            } else {
                app.iconPosition = {dialog.rect.left, dialog.rect.top};
                if (dialog.minimized) {
                    dialog.rect = restored;
                    dialog.minimized = false;
                }
            }
            return Answer::Handled();
        };
    }

    const MenuRecord& menu() const { return system.menus.back(); }
    // The rectangle the window has, or will have again once restored.
    Rect NormalRect() const { return dialog.minimized ? restored : dialog.rect; }
    bool Called(const std::string& call) const {
        return std::find(dialog.calls.begin(), dialog.calls.end(), call) != dialog.calls.end();
    }
};

inline constexpr const char kIni[] = "ZARVELIN.INI";

}  // namespace zv::test
