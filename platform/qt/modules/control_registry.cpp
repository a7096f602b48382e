// The control-class registry shared by the program and the control module.
#include "platform/qt/modules/control_registry.h"

#include <algorithm>
#include <cctype>

namespace zv::qt {
namespace {

// Keeps a map from lower-cased class names to factories, and two counters that tell a loader what
// happened. Registering, looking up and creating all fold the name first, so "Button" and "BUTTON"
// reach one entry. One counter rises with each registration, the other follows widgets from
// creation to destruction.
std::string FoldedName(std::string_view name) {
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return folded;
}

}  // namespace

ControlClassRegistry& ControlClassRegistry::Instance() {
    static ControlClassRegistry registry;
    return registry;
}

void ControlClassRegistry::Register(std::string_view className, ControlFactory factory) {
    // A second registration of a name replaces the first factory but still counts as a
    // registration.
    factories_[FoldedName(className)] = std::move(factory);
    ++registrations_;
}

void ControlClassRegistry::Unregister(std::string_view className) {
    factories_.erase(FoldedName(className));
}

bool ControlClassRegistry::Has(std::string_view className) const {
    return factories_.count(FoldedName(className)) != 0;
}

QWidget* ControlClassRegistry::Create(std::string_view className, QWidget* parent,
                                      const ControlTemplate& control) {
    auto it = factories_.find(FoldedName(className));
    QWidget* widget = it == factories_.end() ? nullptr : it->second(parent, control);
    if (widget != nullptr) {
        ++liveControls_;
        // Qt emits destroyed however the widget ends, also when its parent deletes it.
        QObject::connect(widget, &QObject::destroyed, [this] { --liveControls_; });
    }
    return widget;
}

}  // namespace zv::qt
