// The open-file record turned into a file request, and the chosen path written back into it.
#pragma once

#include <QString>

#include <optional>
#include <string>

#include "platform/file_dialog.h"
#include "platform/qt/prompts/modal_prompts.h"

namespace zv::qt {

// The record's initial directory made absolute against the current directory (which stays as
// it is); its one filter with "*.*" meaning every name, dotted or not.
FileRequest FileRequestOf(const OpenFileName& record);

// The bytes of the file Qt shows as path (absolute). Qt shows every byte that is not UTF-8 as
// U+FFFD, so such a name is looked up among its directory's entries; nothing when no entry or
// more than one matches.
std::optional<std::string> PathBytesOf(const QString& path);

// Qt's file dialog keeps its history, last folder, sidebar and view in a settings file of Qt's
// own (QtProject.conf) when it closes and reads them back the next time; the program keeps no
// file but its own, so Qt's user settings are sent where no file can ever be. Call before the
// first file dialog.
void KeepNoQtSettings();

// Writes the full path into *record.file and the bare name into *record.fileTitle. False, with
// neither written, when a result does not fit its max (bytes, terminator included).
bool StoreChosenFile(OpenFileName& record, const QString& chosenPath);

}  // namespace zv::qt
