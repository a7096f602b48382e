// Activation with a fresh server time and start-up notification, on X.
#include "platform/qt/windows/startup_activation.h"
#include "platform/qt/windows/x11_display.h"

#include <QFile>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zv::qt {
namespace {

// An environment is far smaller than this; a longer one is not read further.
constexpr qint64 kMaxEnvironmentBytes = 1 << 20;
// One start-up notification message carries 20 bytes.
constexpr std::size_t kChunkBytes = 20;

std::string StartEnvironment(std::string_view name) {
    QFile environ(QStringLiteral("/proc/self/environ"));
    if (!environ.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray all = environ.read(kMaxEnvironmentBytes);
    const QByteArray prefix = QByteArray(name.data(), static_cast<qsizetype>(name.size())) + '=';
    for (const QByteArray& entry : all.split('\0')) {
        if (entry.startsWith(prefix)) {
            return entry.mid(prefix.size()).toStdString();
        }
    }
    return {};
}

// Where the manager reads the window's user time: the window _NET_WM_USER_TIME_WINDOW names
// (as Qt sets it), else the window itself.
::Window UserTimeWindow(Display* display, ::Window window) {
    const ::Atom property = XInternAtom(display, "_NET_WM_USER_TIME_WINDOW", False);
    const std::vector<unsigned long> named = ListProperty(display, window, property, XA_WINDOW, 1);
    return !named.empty() && named.front() != 0 ? named.front() : window;
}

void SetUserTime(Display* display, ::Window window, ::Time time) {
    const ::Atom userTime = XInternAtom(display, "_NET_WM_USER_TIME", False);
    const auto stamp = static_cast<long>(time);
    XChangeProperty(display, UserTimeWindow(display, window), userTime, XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&stamp), 1);
}

void SendActivation(Display* display, ::Window window, ::Time time) {
    const auto stamp = static_cast<long>(time);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // from an application
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = 0;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::string LauncherToken() {
    for (const char* name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
        if (const char* now = std::getenv(name); now != nullptr && *now != '\0') {
            return now;
        }
        if (std::string atStart = StartEnvironment(name); !atStart.empty()) {
            return atStart;
        }
    }
    return {};
}

void BringForwardOnUsersBehalf(QWidget* window, const std::string& startupToken) {
    if (window == nullptr) {
        return;
    }
    window->raise();
    Display* display = ApplicationDisplay();
    if (display == nullptr) {
        window->activateWindow();
        return;
    }
    const auto id = static_cast<::Window>(window->winId());
    if (!startupToken.empty()) {
        // A manager that follows start-up notification takes the window as the one this start
        // was for, with the launch's own time.
        const ::Atom startupId = XInternAtom(display, "_NET_STARTUP_ID", False);
        const ::Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        XChangeProperty(display, id, startupId, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(startupToken.data()),
                        static_cast<int>(startupToken.size()));
    }
    const ::Time now = ServerTimeNow(display);
    SetUserTime(display, id, now);
    SendActivation(display, id, now);
}

void ActivateAtUserTime(QWidget* window, unsigned long time) {
    if (window == nullptr) {
        return;
    }
    Display* display = ApplicationDisplay();
    if (display == nullptr) {
        window->raise();
        window->activateWindow();
        return;
    }
    const auto id = static_cast<::Window>(window->winId());
    // The user time first: a manager weighs the raise by it too.
    SetUserTime(display, id, time);
    window->raise();
    SendActivation(display, id, time);
}

void CompleteStartup(std::string_view token) {
    Display* display = ApplicationDisplay();
    if (display == nullptr || token.empty()) {
        return;
    }
    const std::string message = "remove: ID=" + Quoted(token);
    const ::Window root = DefaultRootWindow(display);
    const ::Window sender = XCreateSimpleWindow(display, root, -1, -1, 1, 1, 0, 0, 0);
    const ::Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const ::Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    // The message goes with its terminating NUL, in pieces of 20 bytes.
    const std::size_t total = message.size() + 1;
    for (std::size_t at = 0; at < total; at += kChunkBytes) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = sender;
        event.xclient.message_type = at == 0 ? begin : more;
        event.xclient.format = 8;
        const std::size_t count = std::min(kChunkBytes, total - at);
        std::copy_n(message.c_str() + at, count, event.xclient.data.b);
        XSendEvent(display, root, False, PropertyChangeMask, &event);
    }
    XDestroyWindow(display, sender);
    XFlush(display);
}

}  // namespace zv::qt
