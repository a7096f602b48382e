// The session bus the process's D-Bus clients look for, settled before Qt starts any of them.
#pragma once

namespace zv::qt {

// The address given in the environment, else the user's bus at $XDG_RUNTIME_DIR/bus, is the
// session bus. Without either, libdbus and GDBus would autolaunch a bus through dbus-launch on
// X (Qt's accessibility bridge asks for one at start-up), which outlives the program and leaves
// a file under ~/.dbus; an address of no known transport makes them find no bus at once.
// True when it set that address.
bool KeepSessionBusFromAutolaunching();

}  // namespace zv::qt
