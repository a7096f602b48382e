// The window-system surface a dialog procedure sees: its messages and the operations on a dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Screen pixels of the outer frame, right and bottom exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Colours are 0x00BBGGRR.
using Colour = std::uint32_t;

enum class Brush { None, LightGrey };
enum class BackgroundMode { Opaque, Transparent };

// The drawing state a control asks its dialog for before it draws; applied after the answer.
struct DeviceContext {
    BackgroundMode backgroundMode = BackgroundMode::Opaque;
    Colour backgroundColour = 0x00FFFFFF;
    Colour textColour = 0x00000000;
};

// Notification codes carried by a command.
namespace notify {
inline constexpr int kClicked = 0x0000;
inline constexpr int kSetFocus = 0x0100;   // EN_SETFOCUS
inline constexpr int kKillFocus = 0x0200;  // EN_KILLFOCUS
inline constexpr int kMenu = 0x0000;
inline constexpr int kAccelerator = 0x0001;
}  // namespace notify

enum class SysCommand : unsigned { Minimize = 0xF020, Restore = 0xF120 };

// A list of dropped files; released once by the procedure after reading it.
class FileDrop {
  public:
    virtual ~FileDrop() = default;
    virtual int Count() const = 0;
    // The index-th path, or empty when the index is out of range or the path is longer than cap.
    virtual std::string Path(int index, std::size_t cap) const = 0;
    virtual void Finish() = 0;
};

// Kept deliberately small: every kind here must be produced by the platform and is handled by
// each procedure, so a new kind means new work in both places.
struct Message {
    enum class Kind { InitDialog, Command, CtlColour, SysCommand, RightButtonDown, DropFiles };
    Kind kind = Kind::InitDialog;
    int command = 0;              // Command: the number
    int notification = 0;         // Command: the notification code
    DeviceContext* dc = nullptr;  // CtlColour
    int controlId = 0;            // CtlColour: the asking control's number, 0 for the dialog itself
    SysCommand sysCommand = SysCommand::Minimize;
    Point clientPoint;         // RightButtonDown
    FileDrop* drop = nullptr;  // DropFiles

    static Message Init() { return {}; }
    static Message Cmd(int id, int code = notify::kClicked) {
        Message m;
        m.kind = Kind::Command;
        m.command = id;
        m.notification = code;
        return m;
    }
};

// What a procedure answers: whether it handled the message and, for CtlColour, the brush.
// To InitDialog, Handled (TRUE) asks the platform to put the focus on the first enabled tab
// stop; NotHandled (FALSE) says the procedure has set the focus itself, and it stays there.
// To SysCommand, NotHandled lets the default minimise or restore run as well (a no-op when
// the procedure has already done it).
struct Answer {
    bool handled = false;
    Brush brush = Brush::None;

    static Answer Handled() { return {true, Brush::None}; }
    static Answer NotHandled() { return {false, Brush::None}; }
    static Answer WithBrush(Brush b) { return {true, b}; }
};

enum class ShowCommand { Hide, Show, Minimize, Restore };

enum class InsertAfter { Top, Topmost, NoTopmost, Unchanged };

// SetWindowPos flags, as the program combines them.
namespace swp {
inline constexpr unsigned kNoSize = 0x0001;
inline constexpr unsigned kNoMove = 0x0002;
inline constexpr unsigned kNoZOrder = 0x0004;
inline constexpr unsigned kNoActivate = 0x0010;
inline constexpr unsigned kShowWindow = 0x0040;
}  // namespace swp

// Message box styles and answers.
namespace mb {
inline constexpr unsigned kOk = 0x0000;
inline constexpr unsigned kYesNo = 0x0004;
inline constexpr unsigned kIconHand = 0x0010;
inline constexpr unsigned kIconQuestion = 0x0020;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
}  // namespace mb

struct EditSelection {
    unsigned start = 0;
    unsigned end = 0;
    friend bool operator==(const EditSelection&, const EditSelection&) = default;
};

// One dialog window. Controls are addressed by number; an unknown number does nothing.
class Dialog {
  public:
    virtual ~Dialog() = default;

    // Texts of controls (UTF-8). GetItemText copies at most cap characters.
    virtual std::string GetItemText(int id, std::size_t cap) const = 0;
    virtual void SetItemText(int id, std::string_view text) = 0;
    virtual void CheckButton(int id, bool checked) = 0;
    virtual bool IsButtonChecked(int id) const = 0;
    virtual void SetFocus(int id) = 0;
    virtual int FocusedControl() const = 0;  // 0 when no control of this dialog has the focus
    virtual EditSelection GetEditSelection(int id) const = 0;
    virtual void SetEditSelection(int id, EditSelection selection) = 0;
    virtual void LimitText(int id, int maxChars) = 0;

    // The window.
    virtual void Show(ShowCommand command) = 0;
    // Gives the dialog window itself the focus: it becomes the active window, raised, and its
    // focused control takes the keys.
    virtual void FocusWindow() = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsMinimized() const = 0;
    virtual bool IsTopmost() const = 0;
    virtual Rect WindowRect() const = 0;
    virtual void SetWindowPos(InsertAfter after, int x, int y, int cx, int cy, unsigned flags) = 0;
    virtual Point ClientToScreen(Point client) const = 0;
    virtual Size ScreenSize() const = 0;
    // Every screen of the desktop, in the pixels of WindowRect; empty where none is known.
    virtual std::vector<Rect> ScreenRects() const = 0;
    virtual void Update() = 0;
    // Called between the turns of a long run: lets the window repaint and answer the window
    // manager now and then, while every key, click and command waits until the run ends.
    virtual void KeepResponsive() = 0;
    virtual void AcceptFiles(bool accept) = 0;
    virtual void SendSysCommand(SysCommand command) = 0;  // through the dialog's own procedure
    // A close request from the window manager arrives as this command; 0 ignores it.
    virtual void SetCloseCommand(int command) = 0;

    // Settings of the dialog's class: every dialog of the class follows a change.
    virtual void SetClassBackground(Brush brush) = 0;
    virtual void SetClassIcon(int iconNumber) = 0;

    // A message box owned by this dialog; returns the button.
    virtual int MessageBox(std::string_view text, std::string_view caption, unsigned style) = 0;

    virtual void EndDialog(int result) = 0;  // modal dialogs
    virtual void Destroy() = 0;              // modeless dialogs
};

using DialogProc = std::function<Answer(Dialog&, const Message&)>;

}  // namespace zv
