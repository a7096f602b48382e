// The look every dialog shares: grey class background, class icon, centred, colours by number.
#pragma once

#include "platform/dialog.h"

namespace zv {

inline constexpr Colour kDialogGrey = 0x00C0C0C0;  // the colour of the light-grey brush

// The first step of each dialog's InitDialog.
void ApplyDialogLook(Dialog& dialog, int iconNumber);
// Moves the dialog to the middle of the screen, keeping its size, at the top and shown.
void CentreDialog(Dialog& dialog);
// Where a window of size lands when centred on screen: the odd pixel goes right and bottom, and
// a window larger than the screen keeps its top-left corner on it.
Point CentredOrigin(Size screen, Size window);
// The whole answer to a control's request for colours.
Brush ControlTextColour(DeviceContext& dc, int controlId);
// A procedure's answer to a CtlColour message.
Answer ColourAnswer(const Message& message);

}  // namespace zv
