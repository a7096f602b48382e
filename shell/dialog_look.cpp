// The shared dialog look and the colour table of the texts.
#include "shell/dialog_look.h"

#include <algorithm>

namespace zv {
namespace {

struct ColourRow {
    int first;
    int last;  // inclusive
    Colour colour;
};

// In the 32nn and 33nn series the tens digit names the colour.
constexpr Colour kRed = 0x000000FF;
constexpr Colour kBlue = 0x00FF0000;
constexpr Colour kYellow = 0x0000FFFF;
constexpr Colour kDarkRed = 0x00000080;
constexpr Colour kWhite = 0x00FFFFFF;
constexpr Colour kBlack = 0x00000000;
constexpr Colour kDarkGreen = 0x00008000;
constexpr Colour kGrey = 0x00808080;

constexpr ColourRow kColourTable[] = {
    {3211, 3213, kRed},       {3221, 3225, kBlue},   {3321, 3323, kBlue},    {3411, 3411, kBlue},
    {3231, 3233, kYellow},    {3331, 3332, kYellow}, {3241, 3245, kDarkRed}, {3341, 3343, kDarkRed},
    {3251, 3253, kWhite},     {3351, 3352, kWhite},  {3261, 3266, kBlack},   {3361, 3363, kBlack},
    {3271, 3273, kDarkGreen}, {3281, 3282, kGrey},
};

int CentredCoordinate(int screen, int window) {
    // Signed, and never above the screen's top or left edge: a dialog larger than the screen
    // would otherwise land where the user cannot reach its caption.
    return std::max(0, (screen - window) / 2);
}

}  // namespace

void ApplyDialogLook(Dialog& dialog, int iconNumber) {
    dialog.SetClassBackground(Brush::LightGrey);
    dialog.SetClassIcon(iconNumber);
    CentreDialog(dialog);
}

Point CentredOrigin(Size screen, Size window) {
    return {CentredCoordinate(screen.width, window.width),
            CentredCoordinate(screen.height, window.height)};
}

void CentreDialog(Dialog& dialog) {
    // The screen is asked afresh each time: the resolution may have changed since the last one.
    const Size screen = dialog.ScreenSize();
    const Rect rect = dialog.WindowRect();
    const Point origin = CentredOrigin(screen, {rect.right - rect.left, rect.bottom - rect.top});
    dialog.SetWindowPos(InsertAfter::Top, origin.x, origin.y, 0, 0,
                        swp::kNoSize | swp::kShowWindow);
}

Brush ControlTextColour(DeviceContext& dc, int controlId) {
    dc.backgroundMode = BackgroundMode::Transparent;
    dc.backgroundColour = kDialogGrey;
    dc.textColour = kBlack;
    if (controlId == 0) {
        return Brush::LightGrey;
    }
    for (const ColourRow& row : kColourTable) {
        if (controlId >= row.first && controlId <= row.last) {
            dc.textColour = row.colour;
            break;
        }
    }
    return Brush::LightGrey;
}

Answer ColourAnswer(const Message& message) {
    DeviceContext scratch;  // a request without a device context still gets the brush
    return Answer::WithBrush(
        ControlTextColour(message.dc ? *message.dc : scratch, message.controlId));
}

}  // namespace zv
