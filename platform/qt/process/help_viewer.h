// The help viewer: a window of the program showing the contents page of an HTML help file.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string_view>

class QWidget;
class QTextBrowser;

namespace zv::qt {

// The help file named by a bare file name, looked up in the current directory, then beside the
// executable, then in the installed data directory. Empty when missing or when the name has a
// directory part.
std::filesystem::path FindHelpFile(std::string_view file);

// One help window per owner. Only links within the help file are followed.
class HelpViewer {
  public:
    HelpViewer();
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
    std::map<QWidget*, std::unique_ptr<QTextBrowser>> windows_;
};

}  // namespace zv::qt
