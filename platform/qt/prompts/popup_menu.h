// The options menu: items kept here, shown through the modal prompts.
#pragma once

#include <functional>
#include <vector>

#include "platform/qt/prompts/modal_prompts.h"
#include "platform/services.h"

namespace zv::qt {

class QtPopupMenu final : public PopupMenu {
  public:
    // deliver hands the chosen command to the owner, later, if the owner still exists.
    using Deliver = std::function<void(Dialog& owner, int command)>;
    QtPopupMenu(ModalPrompts& prompts, Deliver deliver)
        : prompts_(prompts), deliver_(std::move(deliver)) {}

    void AppendString(int command, std::string_view text) override;
    void AppendSeparator() override;
    void CheckItem(int command, bool checked) override;
    void Track(Dialog& owner, Point screen) override;

    const std::vector<MenuEntry>& Entries() const { return entries_; }

  private:
    ModalPrompts& prompts_;
    Deliver deliver_;
    std::vector<MenuEntry> entries_;
};

}  // namespace zv::qt
