// The control-class registry: control classes that templates name beyond the built-in ones.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/dialog_template.h"

namespace zv::qt {

// A control class sets this property on widgets that are pure decoration (frames, lines), so
// assistive technology is not shown them.
inline constexpr char kDecorationProperty[] = "zvDecoration";

// Makes the control for one template entry as a child of parent; nullptr when it cannot.
using ControlFactory = std::function<QWidget*(QWidget* parent, const ControlTemplate& control)>;

// The one registry of the process. It lives in a shared library of its own (libzv_controls.so)
// that both the program and the control module link, so the classes a loaded module registers
// from its static initialiser are the ones the dialog manager finds; a static library linked
// into each would give each its own registry.
class ControlClassRegistry {
  public:
    static ControlClassRegistry& Instance();

    // Names compare without regard to case, as class names always have.
    void Register(std::string_view className, ControlFactory factory);
    void Unregister(std::string_view className);
    bool Has(std::string_view className) const;
    // nullptr when the class is not registered or its factory fails.
    QWidget* Create(std::string_view className, QWidget* parent, const ControlTemplate& control);

    // Controls made by registered factories that still exist.
    int LiveControls() const { return liveControls_; }
    // Grows with every Register, so a loader can tell whether a module registered anything.
    unsigned long Registrations() const { return registrations_; }

  private:
    ControlClassRegistry() = default;
    std::map<std::string, ControlFactory> factories_;
    int liveControls_ = 0;
    unsigned long registrations_ = 0;
};

}  // namespace zv::qt
