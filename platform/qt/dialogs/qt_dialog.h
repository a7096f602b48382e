// One dialog window built from a template, with its procedure and its controls.
#pragma once

#include <QEventLoop>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "platform/qt/dialogs/dialog_units.h"
#include "platform/qt/windows/top_level_window.h"

namespace zv::qt {

class DialogWindow;
class DialogEventFilter;

// Settings of the standard dialog class, shared by every dialog.
struct DialogClassLook {
    Brush background = Brush::None;
    int icon = 0;
};

// What a dialog needs of the window system it belongs to.
class DialogHost : public FrameMemory {
  public:
    virtual int ShowMessageBox(QWidget* owner, std::string_view text, std::string_view caption,
                               unsigned style) = 0;
    virtual const DialogClassLook& ClassLook() const = 0;
    virtual void SetClassLook(const DialogClassLook& look) = 0;  // every dialog follows
    virtual void DialogDestroyed(class QtDialog* dialog) = 0;    // deletes it later
    // While a long run is under way no procedure is entered: what would enter one waits, in
    // order, until the run has ended, and is dropped if its dialog is gone by then.
    virtual bool RunUnderWay() const = 0;
    virtual void AfterRun(const class QtDialog* dialog, std::function<void()> step) = 0;
    virtual void KeepResponsive() = 0;
    // A modal dialog is about to be hidden; next takes the keys after it.
    virtual void ModalClosing(QWidget* closing, QWidget* next) = 0;
};

struct DialogControl {
    int id;
    ControlTemplate source;
    QPointer<QWidget> widget;
};

class QtDialog final : public Dialog {
  public:
    QtDialog(DialogHost& host, const DialogTemplate& dialog, QWidget* owner, DialogProc proc);
    ~QtDialog() override;
    QtDialog(const QtDialog&) = delete;
    QtDialog& operator=(const QtDialog&) = delete;

    // Makes the window and its controls; false when a control class is unknown or fails.
    bool Build();
    // Sends InitDialog and gives the focus as its answer asks; shows a visible-style window.
    void Initialise(bool modal);
    int RunModal();

    std::string GetItemText(int id, std::size_t cap) const override;
    void SetItemText(int id, std::string_view text) override;
    void CheckButton(int id, bool checked) override;
    bool IsButtonChecked(int id) const override;
    void SetFocus(int id) override;
    int FocusedControl() const override;
    EditSelection GetEditSelection(int id) const override;
    void SetEditSelection(int id, EditSelection selection) override;
    void LimitText(int id, int maxChars) override;
    void Show(ShowCommand command) override;
    void FocusWindow() override;
    bool IsVisible() const override;
    bool IsMinimized() const override;
    bool IsTopmost() const override;
    Rect WindowRect() const override;
    void SetWindowPos(InsertAfter after, int x, int y, int cx, int cy, unsigned flags) override;
    Point ClientToScreen(Point client) const override;
    Size ScreenSize() const override;
    std::vector<Rect> ScreenRects() const override;
    void Update() override;
    void KeepResponsive() override { host_.KeepResponsive(); }
    void AcceptFiles(bool accept) override;
    void SendSysCommand(SysCommand command) override;
    void SetCloseCommand(int command) override { closeCommand_ = command; }
    void SetClassBackground(Brush brush) override;
    void SetClassIcon(int iconNumber) override;
    int MessageBox(std::string_view text, std::string_view caption, unsigned style) override;
    void EndDialog(int result) override;
    void Destroy() override;

    // For the window, its event filter and the window system.
    Answer Send(const Message& message);
    bool Alive() const { return !destroyed_; }
    bool RunUnderWay() const { return host_.RunUnderWay(); }
    // A run reads its entry texts at every turn, and nothing but the program changes them
    // meanwhile: each is converted once. Forgotten as a run begins and ends.
    void ForgetRunTexts() { runTexts_.clear(); }
    QWidget* Window() const;
    const std::vector<DialogControl>& Controls() const { return controls_; }
    QWidget* ControlWidget(int id) const;
    int ControlIdOf(const QWidget* widget) const;  // 0 when widget is no control of this dialog
    DialogUnitScale Scale() const { return scale_; }
    Brush ClassBackground() const { return host_.ClassLook().background; }
    void ApplyClassLook();
    void OnCloseRequest();
    void OnWindowStateChange();
    void OnRightButton(QPoint clientPoint);
    // time: the drop's own on the window system, when it told one.
    void OnDrop(std::vector<std::string> paths, std::optional<unsigned long> time);
    void Command(int id, int code);

  private:
    // Runs step now, or once the run under way has ended.
    void Deliver(std::function<void()> step);
    QWidget* AddControl(const ControlTemplate& control, QWidget* parent);
    QRect ControlPixels(std::size_t index, const QWidget* widget) const;
    void FocusFirstTabStop();
    WindowOffer Offer() const;

    DialogHost& host_;
    DialogTemplate template_;  // its texts and controls are the caller's constant data
    QPointer<QWidget> owner_;
    DialogProc proc_;
    std::unique_ptr<DialogWindow> window_;
    // Made with the window, which it outlives.
    std::unique_ptr<TopLevelWindow> top_;
    std::unique_ptr<DialogEventFilter> filter_;
    std::vector<DialogControl> controls_;
    DialogUnitScale scale_;
    QEventLoop* modalLoop_ = nullptr;
    int closeCommand_ = 0;
    int result_ = 0;
    bool ended_ = false;
    bool destroyed_ = false;
    int sending_ = 0;
    struct RunText {
        int id;
        std::size_t cap;
        std::string bytes;
    };
    mutable std::vector<RunText> runTexts_;
};

}  // namespace zv::qt
