// A dialog without a window: it keeps the texts it is given and prints its message boxes.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog.h"

namespace zv::bench {

class HeadlessDialog final : public Dialog {
  public:
    // Message box texts go to out, one a line; nullptr keeps them quiet.
    explicit HeadlessDialog(std::FILE* out) : out_(out) {}

    std::string GetItemText(int id, std::size_t cap) const override;
    void SetItemText(int id, std::string_view text) override { Text(id).assign(text); }
    int MessageBox(std::string_view text, std::string_view caption, unsigned style) override;

    void CheckButton(int, bool) override {}
    bool IsButtonChecked(int) const override { return false; }
    void SetFocus(int) override {}
    int FocusedControl() const override { return 0; }
    EditSelection GetEditSelection(int) const override { return {}; }
    void SetEditSelection(int, EditSelection) override {}
    void LimitText(int, int) override {}
    void Show(ShowCommand) override {}
    void FocusWindow() override {}
    bool IsVisible() const override { return false; }
    bool IsMinimized() const override { return false; }
    bool IsTopmost() const override { return false; }
    Rect WindowRect() const override { return {}; }
    void SetWindowPos(InsertAfter, int, int, int, int, unsigned) override {}
    Point ClientToScreen(Point client) const override { return client; }
    Size ScreenSize() const override { return {}; }
    std::vector<Rect> ScreenRects() const override { return {}; }
    void Update() override {}
    void KeepResponsive() override {}
    void AcceptFiles(bool) override {}
    void SendSysCommand(SysCommand) override {}
    void SetCloseCommand(int) override {}
    void SetClassBackground(Brush) override {}
    void SetClassIcon(int) override {}
    void EndDialog(int) override {}
    void Destroy() override {}

  private:
    std::FILE* out_;
    std::string& Text(int id);
    // A few fields, looked up often: a short list is quicker than a tree.
    std::vector<std::pair<int, std::string>> texts_;
};

}  // namespace zv::bench
