// The control module: loading it registers BorShade and BorCheck; nothing of it is called.
#include "controls/bor_check.h"
#include "controls/bor_shade.h"
#include "platform/qt/modules/control_registry.h"

namespace zv::controls {
namespace {

QWidget* MakeCheck(QWidget* parent, const ControlTemplate&) {
    return new BorCheck(parent);
}

QWidget* MakeShade(QWidget* parent, const ControlTemplate& control) {
    auto* shade = new BorShade(parent, control.style);
    shade->SetCaption(
        QString::fromUtf8(control.text.data(), static_cast<qsizetype>(control.text.size())));
    return shade;
}

// Registers on load and unregisters on unload, so the classes exist exactly while the module
// is mapped.
struct Registration {
    Registration() {
        auto& registry = qt::ControlClassRegistry::Instance();
        registry.Register("BorCheck", MakeCheck);
        registry.Register("BorShade", MakeShade);
    }
    ~Registration() {
        auto& registry = qt::ControlClassRegistry::Instance();
        registry.Unregister("BorCheck");
        registry.Unregister("BorShade");
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
};

const Registration registration;

}  // namespace
}  // namespace zv::controls
