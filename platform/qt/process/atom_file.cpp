// Parses, formats, locks and atomically replaces the atom table file.
#include "platform/qt/process/atom_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "platform/profile/write_all.h"

namespace zv::qt {
namespace {

constexpr std::string_view kHeader = "zarvelin-atoms 1\n";
constexpr std::size_t kMaxFileBytes = std::size_t{8} << 20;
constexpr std::string_view kTemporarySuffix = ".XXXXXX";

// The names mkostemp makes from the suffix: the table's name, a dot and six letters or digits.
bool IsTemporaryName(std::string_view name, std::string_view prefix) {
    constexpr std::size_t kRandomChars = kTemporarySuffix.size() - 1;
    if (name.size() != prefix.size() + kRandomChars || !name.starts_with(prefix)) {
        return false;
    }
    name.remove_prefix(prefix.size());
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Reads an unsigned decimal number followed by the given separator.
bool TakeNumber(std::string_view& text, unsigned& value, char separator) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr == end || *ptr != separator) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(ptr - text.data()) + 1);
    return true;
}

bool ValidRecord(const AtomRecord& record, const AtomTable& table) {
    if (record.value < kFirstAtom || record.value > kLastAtom || record.count == 0 ||
        record.name.empty()) {
        return false;
    }
    for (const AtomRecord& other : table.records) {
        if (other.value == record.value || other.name == record.name) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<AtomTable> ParseAtomTable(std::string_view text) {
    AtomTable table;
    if (text.empty()) {
        return table;
    }
    if (!text.starts_with(kHeader)) {
        return std::nullopt;
    }
    text.remove_prefix(kHeader.size());
    if (!text.starts_with("next ")) {
        return std::nullopt;
    }
    text.remove_prefix(5);
    if (!TakeNumber(text, table.next, '\n') || table.next < kFirstAtom || table.next > kLastAtom) {
        return std::nullopt;
    }
    // Each record is "<value> <count> <length> <name bytes>\n"; the length lets a name hold any
    // byte, a line break included.
    while (!text.empty()) {
        AtomRecord record{};
        unsigned length = 0;
        if (!TakeNumber(text, record.value, ' ') || !TakeNumber(text, record.count, ' ') ||
            !TakeNumber(text, length, ' ') || length > text.size() || text.size() - length < 1 ||
            text[length] != '\n') {
            return std::nullopt;
        }
        record.name.assign(text.substr(0, length));
        text.remove_prefix(length + 1);
        if (!ValidRecord(record, table)) {
            return std::nullopt;
        }
        table.records.push_back(std::move(record));
    }
    return table;
}

std::string FormatAtomTable(const AtomTable& table) {
    std::string text(kHeader);
    text += "next " + std::to_string(table.next) + "\n";
    for (const AtomRecord& record : table.records) {
        text += std::to_string(record.value) + ' ' + std::to_string(record.count) + ' ' +
                std::to_string(record.name.size()) + ' ';
        text += record.name;
        text += '\n';
    }
    return text;
}

std::optional<std::string> ReadAtomFile(const std::filesystem::path& file) {
    // Never a wait: a FIFO or anything else but a plain file counts as a damaged table.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || text.size() + static_cast<std::size_t>(got) > kMaxFileBytes) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

int ReplaceAtomFile(const std::filesystem::path& file, std::string_view text) {
    std::string temp = file.string();
    temp += kTemporarySuffix;
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    // Not synced to the disk: the table speaks only of copies running since the last boot, the
    // rename alone makes it whole for them, and one damaged by a crash is started afresh.
    int error = WriteAll(fd, text) ? 0 : errno;
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temp.c_str(), file.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
    }
    return error;
}

void RemoveAbandonedTemporaries(const std::filesystem::path& file) {
    DIR* dir = ::opendir(file.parent_path().c_str());
    if (dir == nullptr) {
        return;
    }
    const std::string prefix = file.filename().string() + '.';
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!IsTemporaryName(name, prefix)) {
            continue;
        }
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

}  // namespace zv::qt
