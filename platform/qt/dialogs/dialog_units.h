// Dialog units of a template's font, and the one conversion from them to pixels.
#pragma once

#include <QFont>
#include <QRect>
#include <string_view>

namespace zv::qt {

// The font's average letter width and its height, in pixels.
struct DialogUnitScale {
    int averageCharWidth = 0;
    int charHeight = 0;
    friend bool operator==(const DialogUnitScale&, const DialogUnitScale&) = default;
};

// A horizontal unit is a quarter of the average character width, a vertical unit an eighth of
// the character height; fractions of a pixel are dropped, as integer arithmetic always did.
QRect DialogUnitsToPixels(const QRect& units, DialogUnitScale scale);

// The template's font as fontconfig resolves it: "Helv" has no face here, so the sans-serif hint
// picks the system's sans-serif.
QFont DialogFont(std::string_view family, int pointSize);
DialogUnitScale ScaleOf(const QFont& font);

}  // namespace zv::qt
