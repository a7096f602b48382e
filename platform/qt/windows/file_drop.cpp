// The file list of one drop.
#include "platform/qt/windows/file_drop.h"

#include <unistd.h>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <optional>

namespace zv::qt {
namespace {

// Turns the data of a drop into the byte paths of local files. LocalFilesOf prefers the raw URI
// list, which LocalFilesOfUriList splits into lines and PathOfFileUri checks and decodes one by
// one; without raw data it falls back on Qt's parsed URLs. QtFileDrop then hands out the paths by
// index until Finish.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The casts matter: tolower is undefined for the negative values a plain char can have.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// A file URI names a file here when it has no host, "localhost" or this machine's name.
bool IsThisHost(std::string_view host) {
    if (host.empty() || EqualsIgnoringCase(host, "localhost")) {
        return true;
    }
    char name[256] = {};
    // The last byte is held back, so the name stays terminated even if it fills the buffer. If the
    // call fails, the host counts as foreign.
    return ::gethostname(name, sizeof name - 1) == 0 && EqualsIgnoringCase(host, name);
}

std::optional<std::string> PathOfFileUri(std::string_view uri) {
    constexpr std::string_view kScheme = "file:";
    if (uri.size() < kScheme.size() ||
        !EqualsIgnoringCase(uri.substr(0, kScheme.size()), kScheme)) {
        return std::nullopt;
    }
    uri.remove_prefix(kScheme.size());
    // Cut before decoding, so an escaped %3F or %23 stays part of the file name.
    uri = uri.substr(0, uri.find_first_of("?#"));
    if (uri.starts_with("//")) {
        uri.remove_prefix(2);
        const std::size_t slash = uri.find('/');
        if (slash == std::string_view::npos || !IsThisHost(uri.substr(0, slash))) {
            return std::nullopt;
        }
        uri.remove_prefix(slash);
    }
    if (!uri.starts_with('/')) {
        return std::nullopt;
    }
    std::string path;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // An escape needs two hex digits: %41 gives 4 * 16 + 1 = 65, 'A'. An incomplete or
        // malformed one is kept as written.
        if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 &&
            HexValue(uri[i + 2]) >= 0) {
            path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
            i += 2;
        } else {
            path += uri[i];
        }
    }
    if (path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

std::vector<std::string> LocalFilesOfUriList(std::string_view list) {
    std::vector<std::string> files;
    while (!list.empty()) {
        const std::size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        // A last line without a newline uses up the whole list, which ends the loop.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (std::optional<std::string> path = PathOfFileUri(line)) {
            files.push_back(std::move(*path));
        }
    }
    return files;
}

std::vector<std::string> LocalFilesOf(const QMimeData* mime) {
    std::vector<std::string> files;
    if (mime == nullptr || !mime->hasUrls()) {
        return files;
    }
    // The list's own bytes: QUrl turns a name that is not UTF-8 into another name.
    if (const QByteArray list = mime->data(QStringLiteral("text/uri-list")); !list.isEmpty()) {
        // Once raw data exists its result stands, even if no line named a local file.
        return LocalFilesOfUriList({list.constData(), static_cast<std::size_t>(list.size())});
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            const QByteArray path = QFile::encodeName(url.toLocalFile());
            files.emplace_back(path.constData(), static_cast<std::size_t>(path.size()));
        }
    }
    return files;
}

std::string QtFileDrop::Path(int index, std::size_t cap) const {
    // A negative index is ruled out before the cast, which would turn it into a huge number.
    if (finished_ || index < 0 || static_cast<std::size_t>(index) >= paths_.size()) {
        return {};
    }
    const std::string& path = paths_[static_cast<std::size_t>(index)];
    // A path cut short would name another file, so a path that does not fit is not given.
    return path.size() > cap ? std::string() : path;
}

void QtFileDrop::Finish() {
    finished_ = true;
    paths_.clear();
    paths_.shrink_to_fit();
}

}  // namespace zv::qt
