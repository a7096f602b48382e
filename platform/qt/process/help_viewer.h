// The help viewer: a window of the program showing the contents page of an HTML help file.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

class QWidget;
class QTextBrowser;

namespace zv::qt {

// The help file named by a bare file name, looked up beside the executable (the build tree), then
// in the data directory reached from it the way the install lays them out; never in the current
// directory, where a stray file must not replace the installed help. Empty when missing, when the
// name has a directory part, or when the executable's directory is empty or relative.
std::filesystem::path FindHelpFile(std::string_view file,
                                   const std::filesystem::path& executableDirectory);
// The same for this program's own executable.
std::filesystem::path FindHelpFile(std::string_view file);

// One help window per owner. Only links within the help file are followed.
class HelpViewer {
  public:
    // Looks up help files for this program's own executable, or for one in executableDirectory.
    HelpViewer();
    explicit HelpViewer(std::filesystem::path executableDirectory);
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // Shows (or brings back) owner's help window at the file's contents page; false when the file
    // is missing, unreadable or named with a directory part.
    bool ShowContents(QWidget* owner, std::string_view file);
    // Closes the window opened on behalf of owner, if any.
    void Quit(QWidget* owner);

    // owner's help window, or nullptr; for callers that stack or test it.
    QTextBrowser* WindowFor(QWidget* owner) const;

  private:
    std::optional<std::filesystem::path> executableDirectory_;
    std::map<QWidget*, std::unique_ptr<QTextBrowser>> windows_;
};

}  // namespace zv::qt
