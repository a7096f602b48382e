// Finds the help file and shows its contents page in a window of the program.
#include "platform/qt/process/help_viewer.h"

#include "platform/qt/process/application_icon.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>

#include <system_error>

namespace zv::qt {
namespace {

// Turns a bare help file name into a path, loads that file into a QTextBrowser and keeps one such
// window for each owner widget. ShowContents drives it: FindHelpFile picks the path, MakeWindow
// builds the browser, and windows_ holds it under the owner's pointer until Quit, the owner's
// destruction or the viewer's own end deletes it. Clicks return through FollowInternalLink, which
// only scrolls the loaded page.
constexpr int kWidth = 560;
constexpr int kHeight = 480;

bool IsBareFileName(std::string_view file) {
    // The length 2 keeps the null character in the search set; a plain C string would end before
    // it and test for the slash alone. So "help.html" passes and "a/help.html" does not.
    return !file.empty() && file != "." && file != ".." &&
           file.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool IsRegularFile(const std::filesystem::path& path) {
    // The error_code overload does not throw, so a missing or unreachable path is simply false.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Only jumps within the help file itself are followed; a link elsewhere (another file, the web,
// a mail address) stays where it is.
void FollowInternalLink(QTextBrowser& browser, const QUrl& link) {
    const QUrl page = browser.source();
    // Resolving turns a bare "#keys" into the page's own address plus the fragment, so the
    // comparison without fragments finds the same document.
    const QUrl target = page.resolved(link);
    if (target.adjusted(QUrl::RemoveFragment) != page.adjusted(QUrl::RemoveFragment)) {
        return;
    }
    if (target.hasFragment()) {
        browser.scrollToAnchor(target.fragment());
    } else {
        browser.verticalScrollBar()->setValue(0);
    }
}

}  // namespace

namespace {

std::unique_ptr<QTextBrowser> MakeWindow() {
    auto browser = std::make_unique<QTextBrowser>();
    // Task bars and window switchers show the help as the program's own window.
    browser->setWindowIcon(ApplicationIcon());
    // With open links on, the browser would load the target itself and bypass FollowInternalLink.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    browser->resize(kWidth, kHeight);
    QTextBrowser* raw = browser.get();
    QObject::connect(raw, &QTextBrowser::anchorClicked, raw,
                     [raw](const QUrl& link) { FollowInternalLink(*raw, link); });
    return browser;
}

}  // namespace

std::filesystem::path FindHelpFile(std::string_view file,
                                   const std::filesystem::path& executableDirectory) {
    if (!IsBareFileName(file) || !executableDirectory.is_absolute()) {
        return {};
    }
    // The order is the precedence: a regular file beside the executable hides the installed one.
    const std::filesystem::path places[] = {
        executableDirectory,
        (executableDirectory / ZV_DATADIR_FROM_BINDIR).lexically_normal(),
    };
    for (const std::filesystem::path& place : places) {
        if (IsRegularFile(place / file)) {
            return place / file;
        }
    }
    return {};
}

std::filesystem::path FindHelpFile(std::string_view file) {
    if (QCoreApplication::instance() == nullptr) {
        return {};
    }
    return FindHelpFile(file, QCoreApplication::applicationDirPath().toStdString());
}

HelpViewer::HelpViewer() = default;

HelpViewer::HelpViewer(std::filesystem::path executableDirectory)
    : executableDirectory_(std::move(executableDirectory)) {}

// Defined here, where QTextBrowser is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
HelpViewer::~HelpViewer() = default;

bool HelpViewer::ShowContents(QWidget* owner, std::string_view file) {
    const std::filesystem::path path =
        executableDirectory_ ? FindHelpFile(file, *executableDirectory_) : FindHelpFile(file);
    // The temporary file only tests readability. Testing before windows_ is touched means a
    // failure adds no entry and leaves an open window as it was.
    if (path.empty() || !QFile(QString::fromStdString(path.string())).open(QIODevice::ReadOnly)) {
        return false;
    }
    std::unique_ptr<QTextBrowser>& window = windows_[owner];
    if (!window) {
        window = MakeWindow();
        // The window is the connection's context, so deleting it also drops the callback that uses
        // this.
        if (owner != nullptr) {
            // A window left behind by a destroyed owner would be unreachable by Quit.
            QObject::connect(owner, &QObject::destroyed, window.get(),
                             [this, owner] { windows_.erase(owner); });
        }
    }
    window->setSource(QUrl::fromLocalFile(QString::fromStdString(path.string())),
                      QTextDocument::HtmlResource);
    const QString title = window->documentTitle();
    window->setWindowTitle(title.isEmpty() ? QStringLiteral("ZARVELIN Help") : title);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void HelpViewer::Quit(QWidget* owner) {
    windows_.erase(owner);
}

QTextBrowser* HelpViewer::WindowFor(QWidget* owner) const {
    const auto found = windows_.find(owner);
    return found == windows_.end() ? nullptr : found->second.get();
}

}  // namespace zv::qt
