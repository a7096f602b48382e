// Filling the open-file record.
#include "platform/qt/prompts/open_file_name.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <dirent.h>

namespace zv::qt {
namespace {

// Converts between the byte strings of an open-file record and the QString values of the Qt
// dialog. FileRequestOf covers the way in. On the way back StoreChosenFile cleans the chosen path,
// has PathBytesOf recover its exact bytes, checks them against the record's limits and only then
// writes. Sizes are counted in bytes of the recovered name, not in QString characters.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool Fits(const std::string& text, std::size_t max) {
    // The added one is the terminator: with a max of 260, 259 bytes fit and 260 do not. A max of 0
    // fits nothing, not even an empty text.
    return text.size() + 1 <= max;
}

// The one entry of dir whose name Qt shows as name, or nothing when none or several do.
std::optional<std::string> EntryShownAs(const std::string& dir, const QString& name) {
    // The caller builds dir without a trailing slash, so the root arrives here as an empty string.
    DIR* listing = ::opendir(dir.empty() ? "/" : dir.c_str());
    if (listing == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    bool several = false;
    while (const dirent* entry = ::readdir(listing)) {
        if (QFile::decodeName(entry->d_name) == name) {
            // found still holds any earlier match at this point. Two names that differ only in
            // their undecodable byte look the same in Qt, so the second hit makes the answer
            // ambiguous and ends the scan.
            several = found.has_value();
            found = entry->d_name;
            if (several) {
                break;
            }
        }
    }
    ::closedir(listing);
    return several ? std::nullopt : found;
}

}  // namespace

std::optional<std::string> PathBytesOf(const QString& path) {
    // Qt shows a byte that is not UTF-8 as U+FFFD; elsewhere its name is exact.
    if (!path.contains(QChar::ReplacementCharacter)) {
        const QByteArray bytes = QFile::encodeName(path);
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    // The walk below starts at the root, so a relative path has no directory to be looked up in.
    if (!path.startsWith(u'/')) {
        return std::nullopt;
    }
    // Holds the real bytes resolved so far, and each lookup opens that directory. For /data/b?/c,
    // with ? standing for U+FFFD, data is encoded directly, b? is searched for in /data, and c is
    // appended to the name found. A damaged directory name higher up therefore does not block the
    // parts below it.
    std::string bytes;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        std::optional<std::string> name;
        if (part.contains(QChar::ReplacementCharacter)) {
            name = EntryShownAs(bytes, part);
        } else {
            const QByteArray exact = QFile::encodeName(part);
            name = std::string(exact.constData(), static_cast<std::size_t>(exact.size()));
        }
        if (!name) {
            return std::nullopt;
        }
        bytes += '/';
        bytes += *name;
    }
    // Only a path of nothing but slashes leaves no parts, and that is the root.
    return bytes.empty() ? std::string("/") : bytes;
}

namespace {}  // namespace

FileRequest FileRequestOf(const OpenFileName& record) {
    FileRequest request;
    const QString dir = FromUtf8(record.initialDir);
    // An empty directory becomes ".", which yields the current directory; cleanPath then removes
    // the trailing dot.
    request.initialDir =
        QDir::current().absoluteFilePath(dir.isEmpty() ? QStringLiteral(".") : dir);
    request.initialDir = QDir::cleanPath(request.initialDir);
    request.title = FromUtf8(record.title);
    if (record.filter != nullptr) {
        request.filterName = FromUtf8(record.filter->description);
        for (const QString& pattern :
             FromUtf8(record.filter->pattern).split(u';', Qt::SkipEmptyParts)) {
            // A pattern text of "*.cpp; *.*" gives "*.cpp" and "*". Left as it is, "*.*" would
            // hide names without a dot.
            request.patterns << (pattern.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*")
                                                                            : pattern.trimmed());
        }
    }
    request.fileMustExist = (record.flags & ofn::kFileMustExist) != 0;
    // A file that must exist implies a path that must exist, even when only the file flag is set.
    request.pathMustExist = (record.flags & ofn::kPathMustExist) != 0 || request.fileMustExist;
    return request;
}

void KeepNoQtSettings() {
    // A device is no folder: nothing can be made below it, and nothing is read from there.
    const QString nowhere = QStringLiteral("/dev/null");
    // QSettings keeps a separate path for each pair of format and scope, so all four are
    // redirected.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
        QSettings::setPath(format, QSettings::SystemScope, nowhere);
    }
}

bool StoreChosenFile(OpenFileName& record, const QString& chosenPath) {
    if (record.file == nullptr) {
        return false;
    }
    // A name that cannot be told exactly is no choice: it must never become another file.
    const std::optional<std::string> path = PathBytesOf(QDir::cleanPath(chosenPath));
    if (!path || path->empty() || !Fits(*path, record.maxFile)) {
        return false;
    }
    // /home/a.txt gives a.txt. Without a slash rfind returns npos, which wraps to 0 when one is
    // added, so the whole path is the title.
    const std::string title = path->substr(path->rfind('/') + 1);
    // Both limits are checked before either field is written, so a failure leaves the record
    // untouched.
    if (record.fileTitle != nullptr && !Fits(title, record.maxFileTitle)) {
        return false;
    }
    *record.file = *path;
    if (record.fileTitle != nullptr) {
        *record.fileTitle = title;
    }
    return true;
}

}  // namespace zv::qt
