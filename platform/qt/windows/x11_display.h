// The X display Qt's application has open, for the few requests Qt has no call for.
#pragma once

// Xlib's own name for its display record, so that this header need not include Xlib.
struct _XDisplay;

namespace zv::qt {

// nullptr when the application does not run on X.
_XDisplay* ApplicationDisplay();

}  // namespace zv::qt
