// The program's entry: WinMain on the Qt window system.
#include <QApplication>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_line.h"
#include "app/display_check.h"
#include "platform/qt/process/session_bus.h"
#include "platform/qt/prompts/open_file_name.h"
#include "platform/qt/prompts/qt_translations.h"
#include "platform/qt/qt_window_system.h"
#include "program/win_main.h"
#include "settings/settings_folder.h"

namespace {

// A running copy brought forward (-1) is the only way out that is not a plain 0.
int ExitStatus(int winMainResult) {
    return winMainResult == -1 ? 255 : 0;
}

// --help and --version answer without a window, so they need no display.
bool Answered(zv::app::Request request) {
    if (request == zv::app::Request::Help) {
        std::fputs(zv::app::UsageText().c_str(), stdout);
        return true;
    }
    if (request == zv::app::Request::Version) {
        std::puts("zarvelin " ZV_VERSION);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const zv::app::CommandLine commandLine = zv::app::ReadCommandLine(argc, argv);
    if (Answered(commandLine.request)) {
        return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    }
    // Qt aborts without a display; say so in one line instead.
    const zv::app::DisplayChoice display =
        zv::app::ChooseDisplay({commandLine.platform, commandLine.display});
    if (!display.missing.empty()) {
        std::fprintf(stderr, "zarvelin: %s\n", display.missing.c_str());
        return 1;
    }
    if (!display.platform.empty()) {
        setenv("QT_QPA_PLATFORM", display.platform.c_str(), 1);
    }
    // The GTK platform theme opens the display that DISPLAY names, not Qt's: both must be the
    // one the command line names.
    if (!commandLine.display.empty()) {
        setenv("DISPLAY", commandLine.display.c_str(), 1);
    }
    // The window class (WM_CLASS "zarvelin", "zarvelin") and the Wayland app id follow these,
    // and the desktop entry names the same.
    QApplication::setApplicationName(QStringLiteral("zarvelin"));
    QApplication::setApplicationVersion(QStringLiteral(ZV_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(ZV_APP_ID));
    zv::qt::KeepNoQtSettings();
    // Nothing of the program may outlive it: no bus started for it where the session has none.
    zv::qt::KeepSessionBusFromAutolaunching();
    const QApplication application(argc, argv);
    QTranslator qtTexts;
    if (zv::qt::LoadQtTranslations(qtTexts)) {
        QApplication::installTranslator(&qtTexts);
    }
    zv::qt::QtWindowSystem platform;
    // Started from a terminal, the settings stay in the current directory, one file per folder;
    // a launcher's working directory is no place of the user's choosing.
    const zv::SettingsLocation settings =
        commandLine.desktopEntry ? zv::DesktopSettingsLocation() : zv::SettingsLocation{};
    return ExitStatus(zv::WinMain(platform, settings));
}
