// Filling the open-file record.
#include "platform/qt/open_file_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace zv::qt {
namespace {

// Turns an open-file record into a request in Qt's terms, and writes the chosen path back into the
// record. Text comes in as UTF-8 and goes out in Qt's file name encoding, measured in bytes. Apart
// from both, the Qt settings paths can be redirected for the whole process, which must happen
// before any QSettings object is made.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The extra one leaves room for a terminating null: with a max of 260, 259 bytes fit and 260 do
// not.
bool Fits(const QByteArray& text, std::size_t max) {
    return static_cast<std::size_t>(text.size()) + 1 <= max;
}

}  // namespace

FileRequest FileRequestOf(const OpenFileName& record) {
    FileRequest request;
    const QString dir = FromUtf8(record.initialDir);
    // An absolute folder is kept, a relative one is taken from the current directory, and an empty
    // one becomes that directory itself.
    request.initialDir =
        QDir::current().absoluteFilePath(dir.isEmpty() ? QStringLiteral(".") : dir);
    request.initialDir = QDir::cleanPath(request.initialDir);
    request.title = FromUtf8(record.title);
    if (record.filter != nullptr) {
        request.filterName = FromUtf8(record.filter->description);
        for (const QString& pattern :
             FromUtf8(record.filter->pattern).split(u';', Qt::SkipEmptyParts)) {
            // As a glob, "*.*" would miss names without a dot, so it becomes "*": "*.txt; *.*"
            // gives "*.txt" and "*".
            request.patterns << (pattern.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*")
                                                                            : pattern.trimmed());
        }
    }
    request.fileMustExist = (record.flags & ofn::kFileMustExist) != 0;
    request.pathMustExist = (record.flags & ofn::kPathMustExist) != 0 || request.fileMustExist;
    return request;
}

void KeepNoQtSettings() {
    // A device is no folder: nothing can be made below it, and nothing is read from there.
    const QString nowhere = QStringLiteral("/dev/null");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
        QSettings::setPath(format, QSettings::SystemScope, nowhere);
    }
}

bool StoreChosenFile(OpenFileName& record, const QString& chosenPath) {
    if (record.file == nullptr) {
        return false;
    }
    const QByteArray path = QFile::encodeName(QDir::cleanPath(chosenPath));
    const QByteArray title = QFile::encodeName(QFileInfo(chosenPath).fileName());
    // Both lengths are checked before either string is assigned, so a refusal leaves the record
    // unchanged.
    if (path.isEmpty() || !Fits(path, record.maxFile) ||
        (record.fileTitle != nullptr && !Fits(title, record.maxFileTitle))) {
        return false;
    }
    record.file->assign(path.constData(), static_cast<std::size_t>(path.size()));
    if (record.fileTitle != nullptr) {
        record.fileTitle->assign(title.constData(), static_cast<std::size_t>(title.size()));
    }
    return true;
}

}  // namespace zv::qt
