// A scripted dialog for procedure and engine tests.
#include "tests/support/fake_dialog.h"

namespace zv::test {

// Keeps a dialog's state in plain maps and flags that a test can fill beforehand and read
// afterwards. Setters write the same public fields that the getters return, and looking up a
// control nobody has touched gives an empty or default value without adding an entry. The window
// operations also append their name to calls, in the order they are made. SendSysCommand goes one
// step further and passes a message to proc, while MessageBox answers from the front of
// boxAnswers.
std::string FakeDialog::GetItemText(int id, std::size_t cap) const {
    std::string text = Text(id);
    // Only the copy is cut: with a cap of 3, "abcd" comes back as "abc" and the stored text stays
    // whole.
    if (text.size() > cap) {
        text.resize(cap);
    }
    return text;
}

void FakeDialog::SetItemText(int id, std::string_view text) {
    texts[id] = std::string(text);
}

void FakeDialog::CheckButton(int id, bool checked) {
    checks[id] = checked;
}

bool FakeDialog::IsButtonChecked(int id) const {
    auto it = checks.find(id);
    return it != checks.end() && it->second;
}

void FakeDialog::SetFocus(int id) {
    focus = id;
}

EditSelection FakeDialog::GetEditSelection(int id) const {
    auto it = selections.find(id);
    return it == selections.end() ? EditSelection{} : it->second;
}

void FakeDialog::SetEditSelection(int id, EditSelection selection) {
    selections[id] = selection;
}

void FakeDialog::LimitText(int id, int maxChars) {
    // The limit is only recorded; SetItemText still stores longer text uncut.
    limits[id] = maxChars;
}

void FakeDialog::Show(ShowCommand command) {
    switch (command) {
        case ShowCommand::Hide:
            visible = false;
            calls.push_back("Show:Hide");
            break;
        case ShowCommand::Show:
            visible = true;
            calls.push_back("Show:Show");
            break;
        case ShowCommand::Minimize:
            // visible keeps its value, so a dialog can be both minimized and visible.
            minimized = true;
            calls.push_back("Show:Minimize");
            break;
        case ShowCommand::Restore:
            minimized = false;
            visible = true;
            calls.push_back("Show:Restore");
            break;
    }
}

void FakeDialog::SetWindowPos(InsertAfter after, int x, int y, int cx, int cy, unsigned flags) {
    calls.push_back("SetWindowPos");
    if (!(flags & swp::kNoMove)) {
        // The size must be taken before rect is replaced: moving {100, 100, 500, 400} to 10, 20
        // gives {10, 20, 410, 320}.
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        rect = {x, y, x + w, y + h};
    }
    if (!(flags & swp::kNoSize)) {
        // Measured from the corner that the move above may just have set.
        rect.right = rect.left + cx;
        rect.bottom = rect.top + cy;
    }
    if (!(flags & swp::kNoZOrder)) {
        if (after == InsertAfter::Topmost) {
            topmost = true;
        } else if (after == InsertAfter::NoTopmost) {
            topmost = false;
        }
    }
    if (flags & swp::kShowWindow) {
        visible = true;
    }
}

Point FakeDialog::ClientToScreen(Point client) const {
    return {client.x + rect.left, client.y + rect.top};
}

std::vector<Rect> FakeDialog::ScreenRects() const {
    return screens.empty() ? std::vector<Rect>{{0, 0, screen.width, screen.height}} : screens;
}

void FakeDialog::Update() {
    calls.push_back("Update");
}

void FakeDialog::SendSysCommand(SysCommand command) {
    // Noted before proc runs, so the calls that proc makes come after it in the list. The
    // minimized flag changes only if proc changes it.
    calls.push_back(command == SysCommand::Minimize ? "SysCommand:Minimize" : "SysCommand:Restore");
    if (proc) {
        Message m;
        m.kind = Message::Kind::SysCommand;
        m.sysCommand = command;
        proc(*this, m);
    }
}

int FakeDialog::MessageBox(std::string_view text, std::string_view caption, unsigned style) {
    boxes.push_back({std::string(text), std::string(caption), style});
    if (boxAnswers.empty()) {
        return mb::kIdOk;
    }
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

void FakeDialog::EndDialog(int result) {
    endResult = result;
    calls.push_back("EndDialog");
}

void FakeDialog::Destroy() {
    destroyed = true;
    calls.push_back("Destroy");
}

std::string FakeDialog::Text(int id) const {
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
}

}  // namespace zv::test
