// Where each control of a template goes, in pixels.
#pragma once

#include <QRect>
#include <span>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/qt/dialogs/dialog_units.h"

namespace zv::qt {

inline constexpr int kIconPixels = 32;

bool IsIconControl(const ControlTemplate& control);

// The pixel rectangle of controls[index], given the rectangles of the controls before it.
// Icon controls take the icon's own 32 x 32 size. An icon control that the template sets right
// beside or right below an earlier icon (within two units of its edge) is placed against that
// icon's pixels, so tiles cut from one picture join at any font size instead of overlapping or
// leaving a seam where the units round differently.
QRect PlaceControl(std::span<const ControlTemplate> controls, const std::vector<QRect>& placed,
                   std::size_t index, DialogUnitScale scale);

}  // namespace zv::qt
