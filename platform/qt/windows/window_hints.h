// What a window lets the X window manager do with it, told through its Motif hints.
#pragma once

class QWidget;

namespace zv::qt {

// Every captioned window of the program may be moved; the rest is offered as named. The caption's
// buttons follow what is offered, where the window manager draws them from the hints.
struct WindowOffer {
    bool resize = false;
    bool minimize = false;
    bool maximize = false;
    bool close = false;
};

// The hints' two words, functions then decorations, as the manager reads them.
struct MotifWords {
    unsigned long functions = 0;
    unsigned long decorations = 0;
};
MotifWords MotifWordsOf(const WindowOffer& offer);

// Writes the window's hints on X (nothing elsewhere). Qt writes its own whenever the window's
// flags change, so this is written again after each such change and before each mapping.
void OfferToWindowManager(QWidget* window, const WindowOffer& offer);

// Keeps a window of Qt's own (a message box, the file dialog) from being minimised: it offers
// what offer names (never a minimise) each time it is shown, and a minimise that the window
// manager makes all the same is undone.
void KeepFromMinimizing(QWidget* window, WindowOffer offer);

}  // namespace zv::qt
