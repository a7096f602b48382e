// The X display Qt's application has open, for the few requests Qt has no call for.
#pragma once

#include <vector>

// Xlib's own name for its display record, so that this header need not include Xlib.
struct _XDisplay;

namespace zv::qt {

// nullptr when the application does not run on X.
_XDisplay* ApplicationDisplay();

// Every key of the keyboard goes to the program, to the root window where no window of the
// program has the focus, until UngrabKeyboardOnX; false when that could not be had (not on X,
// another program's grab).
bool GrabKeyboardOnX();
void UngrabKeyboardOnX();
// The window with the X input focus; 0 for none, or when the application does not run on X.
unsigned long FocusedOnX();
// The server's time now: the time stamp of a property change on a window of a connection of
// its own, since the application's events belong to Qt's reader. 0 (CurrentTime) when the
// display cannot be opened again.
unsigned long ServerTimeNow(_XDisplay* application);

// One CARDINAL, ATOM or WINDOW list property of a window, as Xlib hands 32-bit items: in longs.
// Empty when the window has none of that type.
std::vector<unsigned long> ListProperty(_XDisplay* display, unsigned long window,
                                        unsigned long property, unsigned long type, long maxItems);

}  // namespace zv::qt
