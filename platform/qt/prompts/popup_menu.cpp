// The options menu.
#include "platform/qt/prompts/popup_menu.h"

#include "platform/qt/dialogs/qt_dialog.h"

namespace zv::qt {

// Collects menu entries in the order they are appended, and on Track shows them through the
// prompts and hands the chosen command to the delivery callback. Entries and check marks stay
// after a Track, so the same menu can be shown again.
void QtPopupMenu::AppendString(int command, std::string_view text) {
    entries_.push_back({command,
                        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), false,
                        false});
}

void QtPopupMenu::AppendSeparator() {
    entries_.push_back({0, {}, true, false});
}

void QtPopupMenu::CheckItem(int command, bool checked) {
    for (MenuEntry& entry : entries_) {
        // Separators carry command 0 and are skipped, so they never take a check mark.
        if (!entry.separator && entry.command == command) {
            entry.checked = checked;
        }
    }
}

void QtPopupMenu::Track(Dialog& owner, Point screen) {
    auto* dialog = dynamic_cast<QtDialog*>(&owner);
    // An owner that is not a QtDialog still gets its menu, just without a parent widget.
    QWidget* window = dialog != nullptr ? dialog->Window() : nullptr;
    const int command = prompts_.TrackMenu(window, entries_, QPoint(screen.x, screen.y));
    // 0 means dismissed, so an item appended with command 0 could never be delivered.
    if (command != 0) {
        deliver_(owner, command);
    }
}

}  // namespace zv::qt
