// The modal prompts of the window system behind one seam, so tests can answer them in advance.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

namespace zv::qt {

class TypeAhead;

struct FileRequest {
    QString initialDir;  // absolute
    QString title;
    QString filterName;  // what the user reads
    QStringList patterns;
    bool fileMustExist = false;
    bool pathMustExist = false;
};

struct MenuEntry {
    int command = 0;
    QString text;  // "&" mnemonic, "\t" before the key hint
    bool separator = false;
    bool checked = false;
};

class ModalPrompts {
  public:
    virtual ~ModalPrompts() = default;
    // Returns mb::kIdOk, mb::kIdYes or mb::kIdNo.
    virtual int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                           unsigned style) = 0;
    // The chosen file's absolute path, or nothing when cancelled.
    virtual std::optional<QString> OpenFile(QWidget* owner, const FileRequest& request) = 0;
    // The chosen command, 0 when the menu was dismissed.
    virtual int TrackMenu(QWidget* owner, const std::vector<MenuEntry>& entries, QPoint screen) = 0;
};

// The real prompts: QMessageBox, QFileDialog (Qt's own, so it never changes the current
// directory and looks the same everywhere) and QMenu. typeAhead, when given, hears of each box
// and file dialog as it closes.
std::unique_ptr<ModalPrompts> MakeQtModalPrompts(TypeAhead* typeAhead = nullptr);

}  // namespace zv::qt
