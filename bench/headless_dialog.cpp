// The headless dialog's texts and message boxes.
#include "bench/headless_dialog.h"

namespace zv::bench {

std::string HeadlessDialog::GetItemText(int id, std::size_t cap) const {
    const auto it = texts_.find(id);
    if (it == texts_.end()) {
        return {};
    }
    return it->second.substr(0, cap);
}

int HeadlessDialog::MessageBox(std::string_view text, std::string_view, unsigned) {
    if (out_ != nullptr) {
        std::fprintf(out_, "%.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(out_);
    }
    return mb::kIdOk;
}

}  // namespace zv::bench
