// Control placement, with the icon tiles kept together.
#include "platform/qt/dialogs/dialog_layout.h"

#include <cstdlib>

namespace zv::qt {
namespace {

// Places the controls of a template in pixels, one call per control. An ordinary control is simply
// scaled; an icon control gets a fixed size and may be moved against an earlier icon, so the
// caller works in template order and passes the rectangles already given out.
constexpr int kJoinTolerance = 2;  // dialog units

bool Near(int a, int b) {
    return std::abs(a - b) <= kJoinTolerance;
}

}  // namespace

// The low four bits hold one value, not flags, so they are compared whole.
bool IsIconControl(const ControlTemplate& control) {
    return control.className == "static" && (control.style & 0xF) == ss::kIcon;
}

QRect PlaceControl(std::span<const ControlTemplate> controls, const std::vector<QRect>& placed,
                   std::size_t index, DialogUnitScale scale) {
    const ControlTemplate& control = controls[index];
    const QRect units(control.x, control.y, control.cx, control.cy);
    QRect pixels = DialogUnitsToPixels(units, scale);
    if (!IsIconControl(control)) {
        return pixels;
    }
    pixels.setSize({kIconPixels, kIconPixels});
    for (std::size_t i = 0; i < index && i < placed.size(); ++i) {
        const ControlTemplate& earlier = controls[i];
        if (!IsIconControl(earlier)) {
            continue;
        }
        // Compared in template units: beside an icon with x 10 and cx 20, an x from 28 to 32
        // joins. The first match ends the search.
        if (Near(control.x, earlier.x + earlier.cx) && Near(control.y, earlier.y)) {
            pixels.moveTopLeft({placed[i].x() + kIconPixels, placed[i].y()});
            break;
        }
        if (Near(control.y, earlier.y + earlier.cy) && Near(control.x, earlier.x)) {
            pixels.moveTopLeft({placed[i].x(), placed[i].y() + kIconPixels});
            break;
        }
    }
    return pixels;
}

}  // namespace zv::qt
