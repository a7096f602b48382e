// The headless dialog's texts and message boxes.
#include "bench/headless_dialog.h"

namespace zv::bench {

// Keeps control texts as pairs of id and text, searched from the front. Reading an unknown id
// gives an empty text and stores nothing, whereas writing goes through Text, which adds the entry.
std::string HeadlessDialog::GetItemText(int id, std::size_t cap) const {
    for (const auto& [field, text] : texts_) {
        if (field == id) {
            return text.size() <= cap ? text : text.substr(0, cap);
        }
    }
    return {};
}

// The reference holds only until another id is added, which may move the list's storage.
std::string& HeadlessDialog::Text(int id) {
    for (auto& [field, text] : texts_) {
        if (field == id) {
            return text;
        }
    }
    return texts_.emplace_back(id, std::string()).second;
}

int HeadlessDialog::MessageBox(std::string_view text, std::string_view, unsigned) {
    if (out_ != nullptr) {
        std::fprintf(out_, "%.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(out_);
    }
    return mb::kIdOk;
}

}  // namespace zv::bench
