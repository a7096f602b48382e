// Bringing a window forward on the user's behalf, and the launcher's start-up notification.
#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace zv::qt {

// The token a launcher gave this start (DESKTOP_STARTUP_ID on X, XDG_ACTIVATION_TOKEN on
// Wayland), as the process was started: Qt takes the first out of the environment.
std::string LauncherToken();

// Restores nothing; raises window and asks for the focus. On X the request carries a fresh
// server time and, when given, the later start's token, so a manager that refuses activations
// older than the user's last action elsewhere grants it. Elsewhere it is Qt's own request.
void BringForwardOnUsersBehalf(QWidget* window, const std::string& startupToken);

// Raises window and asks for the focus with the time of the user's action it answers (on X; a
// request with Qt's last time may be older than what the user did elsewhere since). Elsewhere it
// is Qt's own request.
void ActivateAtUserTime(QWidget* window, unsigned long time);

// Tells the launcher that the start which was given token is complete (X only), as a start that
// ends without a window of its own never does through Qt.
void CompleteStartup(std::string_view token);

}  // namespace zv::qt
