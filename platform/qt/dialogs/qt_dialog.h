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

namespace zv::qt {

class DialogWindow;
class DialogEventFilter;
struct XPlacement;

// Settings of the standard dialog class, shared by every dialog.
struct DialogClassLook {
    Brush background = Brush::None;
    int icon = 0;
};

// What a dialog needs of the window system it belongs to.
class DialogHost {
  public:
    virtual ~DialogHost() = default;
    virtual int ShowMessageBox(QWidget* owner, std::string_view text, std::string_view caption,
                               unsigned style) = 0;
    virtual const DialogClassLook& ClassLook() const = 0;
    virtual void SetClassLook(const DialogClassLook& look) = 0;  // every dialog follows
    virtual void DialogDestroyed(class QtDialog* dialog) = 0;    // deletes it later
    // The frame last learnt on X, for windows that the window manager gives no estimate for.
    virtual std::optional<QMargins> LastFrame() const = 0;
    virtual void SetLastFrame(QMargins frame) = 0;
};

// An icon window's size while the dialog is minimised; the program tells an icon from a window
// by a width below 100.
inline constexpr int kIconWindowSize = 36;
// How often a request waits kMapWaitStepMs for the window manager to map a window just shown.
inline constexpr int kMapWaitTries = 100;
inline constexpr int kMapWaitStepMs = 20;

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
    bool IsMinimized() const override { return minimized_; }
    bool IsTopmost() const override;
    Rect WindowRect() const override;
    void SetWindowPos(InsertAfter after, int x, int y, int cx, int cy, unsigned flags) override;
    Point ClientToScreen(Point client) const override;
    Size ScreenSize() const override;
    void Update() override;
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
    void OnDrop(std::vector<std::string> paths);
    void Command(int id, int code);

  private:
    QWidget* AddControl(const ControlTemplate& control, QWidget* parent);
    QRect ControlPixels(std::size_t index, const QWidget* widget) const;
    void FocusFirstTabStop();
    void SetTopmost(bool topmost);
    void OfferFunctions() const;
    void WhenMapped(const std::function<void()>& action, int triesLeft = kMapWaitTries);
    void MinimizeWhenMapped();
    void UndoMinimize();
    void ShowSoon();
    void ShowPendingNow();
    void ShowNow();
    void GrowAboutMiddle(QMargins guess, QMargins frame);
    bool AwaitsMapping() const;
    bool Unframed() const;
    void PlaceFrame(std::optional<QPoint> at, std::optional<QSize> size) const;
    void PlaceWhenMapped();
    void ApplyPendingPlacement() const;
    void WaitForFrame() const;
    QMargins ExpectedFrame() const;
    bool FramesTold() const;
    bool MeasuredOnX() const;
    bool Captioned() const;
    QMargins FrameMargins() const;
    void LearnFrame(const XPlacement& placed) const;

    // A placement made before the window manager framed the window, made again once it has.
    struct PendingPlacement {
        std::optional<QPoint> at;
        std::optional<QSize> size;
    };

    DialogHost& host_;
    DialogTemplate template_;  // its texts and controls are the caller's constant data
    QPointer<QWidget> owner_;
    DialogProc proc_;
    std::unique_ptr<DialogWindow> window_;
    std::unique_ptr<DialogEventFilter> filter_;
    std::vector<DialogControl> controls_;
    DialogUnitScale scale_;
    QEventLoop* modalLoop_ = nullptr;
    int closeCommand_ = 0;
    int result_ = 0;
    bool ended_ = false;
    bool destroyed_ = false;
    bool minimized_ = false;
    int sending_ = 0;
    QPoint iconPosition_;
    // Measuring a window may make the placement that waits for its frame.
    mutable std::optional<PendingPlacement> pendingPlacement_;
    // Asked of the window manager once, before the window is first framed; nothing when it
    // gave no answer.
    mutable bool frameAsked_ = false;
    mutable std::optional<QMargins> answeredFrame_;
    // The first mapping waits for the event loop; where the frame was asked to be then.
    bool showPending_ = false;
    bool mappedOnce_ = false;
    std::optional<QPoint> mappedAt_;
    // Where the client stood when the window was last hidden.
    std::optional<QRect> hiddenClient_;
    // Where Qt's frame measure does not hold, the frame as learnt on X once it is mapped.
    mutable std::optional<bool> qtMeasuresFrames_;
    // Where the manager tells frames, the program places the client inside the frame it knows.
    mutable std::optional<bool> framesTold_;
    mutable std::optional<QMargins> learntFrame_;
    // Last placed, before it was mapped, by its corner alone.
    mutable bool movedOnGuess_ = false;
};

}  // namespace zv::qt
