// Dialog units to pixels.
#include "platform/qt/dialogs/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace zv::qt {
namespace {

// Floor division, so a negative position moves by whole units like a positive one.
int Scaled(int units, int pixelsPerStep, int unitsPerStep) {
    const long long product = static_cast<long long>(units) * pixelsPerStep;
    long long quotient = product / unitsPerStep;
    if (product % unitsPerStep != 0 && product < 0) {
        --quotient;
    }
    return static_cast<int>(quotient);
}

}  // namespace

QRect DialogUnitsToPixels(const QRect& units, DialogUnitScale scale) {
    const int left = Scaled(units.x(), scale.averageCharWidth, 4);
    const int top = Scaled(units.y(), scale.charHeight, 8);
    const int right = Scaled(units.x() + units.width(), scale.averageCharWidth, 4);
    const int bottom = Scaled(units.y() + units.height(), scale.charHeight, 8);
    return {left, top, right - left, bottom - top};
}

QFont DialogFont(std::string_view family, int pointSize) {
    QFont font(QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size())));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    return font;
}

DialogUnitScale ScaleOf(const QFont& font) {
    // The average is taken over the 52 letters, rounded, the measure dialog units have always
    // used: a font's own average width counts narrow digits and punctuation, and texts laid
    // out on it would not fit their controls.
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

}  // namespace zv::qt
