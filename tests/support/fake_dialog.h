// A scripted dialog for procedure and engine tests: it keeps what it is told and records calls.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace zv::test {

// Lets a test stand in for the user and the screen: the overrides answer from public fields, which
// the test fills before the code under test runs and inspects afterwards. ShownBox records one
// message box and compares field by field, so a test can check a whole box, or a list of them, at
// once. SystemDialog builds on FakeDialog to share a journal with the fake window system.
struct ShownBox {
    std::string text;
    std::string caption;
    unsigned style = 0;
    friend bool operator==(const ShownBox&, const ShownBox&) = default;
};

class FakeDialog : public Dialog {
  public:
    // Answers for the next message boxes, in order; an empty queue answers OK.
    std::deque<int> boxAnswers;
    std::vector<ShownBox> boxes;
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
    std::map<int, EditSelection> selections;
    std::map<int, int> limits;
    // Calls that only store a value, such as SetItemText or CheckButton, leave no entry here.
    std::vector<std::string> calls;  // "Show:Hide", "SetWindowPos", "Destroy", ...
    int focus = 0;
    int closeCommand = 0;
    bool visible = true;
    bool minimized = false;
    bool topmost = false;
    bool acceptsFiles = false;
    bool destroyed = false;
    // FakeWindowSystem::DialogBox reads -2 as a dialog that never called EndDialog, and returns
    // its own default result then.
    int endResult = -2;  // -2: not ended
    // Left, top, right and bottom in screen coordinates, so the window starts 400 wide and 300
    // high.
    Rect rect{100, 100, 500, 400};
    // ScreenSize returns this even when screens is filled, so a test with several screens sets
    // both where they must agree.
    Size screen{1024, 768};
    std::vector<Rect> screens;  // empty: the one screen of size screen at the origin
    Brush classBackground = Brush::None;
    int classIcon = 0;
    int keptResponsive = 0;  // KeepResponsive calls
    DialogProc proc;         // receives SendSysCommand when set

    std::string GetItemText(int id, std::size_t cap) const override;
    void SetItemText(int id, std::string_view text) override;
    void CheckButton(int id, bool checked) override;
    bool IsButtonChecked(int id) const override;
    void SetFocus(int id) override;
    int FocusedControl() const override { return focus; }
    EditSelection GetEditSelection(int id) const override;
    void SetEditSelection(int id, EditSelection selection) override;
    void LimitText(int id, int maxChars) override;
    void Show(ShowCommand command) override;
    void FocusWindow() override { calls.push_back("FocusWindow"); }
    bool IsVisible() const override { return visible; }
    bool IsMinimized() const override { return minimized; }
    bool IsTopmost() const override { return topmost; }
    Rect WindowRect() const override { return rect; }
    void SetWindowPos(InsertAfter after, int x, int y, int cx, int cy, unsigned flags) override;
    Point ClientToScreen(Point client) const override;
    Size ScreenSize() const override { return screen; }
    std::vector<Rect> ScreenRects() const override;
    void Update() override;
    void KeepResponsive() override { ++keptResponsive; }
    void AcceptFiles(bool accept) override { acceptsFiles = accept; }
    void SendSysCommand(SysCommand command) override;
    void SetCloseCommand(int command) override { closeCommand = command; }
    void SetClassBackground(Brush brush) override { classBackground = brush; }
    void SetClassIcon(int iconNumber) override { classIcon = iconNumber; }
    int MessageBox(std::string_view text, std::string_view caption, unsigned style) override;
    void EndDialog(int result) override;
    void Destroy() override;

    // The stored text uncut, where GetItemText applies a cap.
    std::string Text(int id) const;
    bool Checked(int id) const { return IsButtonChecked(id); }
};

}  // namespace zv::test
