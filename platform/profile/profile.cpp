// The profile services on POSIX files: reads never block, writes replace the file atomically.
#include "platform/profile/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "platform/profile/file_location.h"
#include "platform/profile/file_replace.h"
#include "platform/profile/ini_document.h"
#include "platform/profile/unique_fd.h"

namespace zv {
namespace {

enum class ReadResult { Ok, Missing, Failed };

struct FileText {
    ReadResult result = ReadResult::Failed;
    std::string text;
    mode_t mode = 0666;  // permission bits for the replacement; a new file's are umasked
};

// Anything but a regular file (a FIFO, a device, a directory) is a failure, never a wait; so is
// a name that became a link since it was looked up.
FileText ReadFileText(const FileLocation& at) {
    FileText out;
    if (at.fault != LocateFault::None) {
        return out;
    }
    UniqueFd fd(::openat(at.directory.get(), at.name.c_str(),
                         O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        out.result = errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
        return out;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return out;
    }
    out.mode = st.st_mode & 07777;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return out;
        }
        if (n == 0) {
            break;
        }
        out.text.append(buffer, static_cast<std::size_t>(n));
    }
    out.result = ReadResult::Ok;
    return out;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// A name or value that would change the file's structure is refused, so no value can add
// keys or sections of its own (a directory name may hold a line break).
bool IsWritable(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
        return false;
    }
    if (section.find(']') != std::string_view::npos) {
        return false;
    }
    const std::size_t start = key.find_first_not_of(" \t");
    return start != std::string_view::npos && key[start] != '[' && key[start] != ';' &&
           key.find('=') == std::string_view::npos;
}

std::optional<std::string> FindValue(std::string_view section, std::string_view key,
                                     const std::string& file) {
    const FileText read = ReadFileText(LocateFile(file));
    if (read.result != ReadResult::Ok) {
        return std::nullopt;
    }
    const IniDocument document(read.text);
    const auto value = document.Find(section, key);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

int LeadingNumber(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        magnitude = std::min(limit, magnitude * 10 + (value[i] - '0'));
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// Cut to at most cap bytes, never inside a UTF-8 sequence.
std::string CutText(std::string_view text, std::size_t cap) {
    if (text.size() <= cap) {
        return std::string(text);
    }
    std::size_t end = cap;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end));
}

}  // namespace

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& file) {
    const auto value = FindValue(section, key, file);
    return value ? LeadingNumber(*value) : defaultValue;
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t cap,
                                    const std::string& file) {
    const auto value = FindValue(section, key, file);
    return CutText(value ? std::string_view(*value) : defaultValue, cap);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& file) {
    ProfileBatch batch(file);
    batch.Write(section, key, value);
    return batch.Commit();
}

void ProfileBatch::Write(std::string_view section, std::string_view key, std::string_view value) {
    entries_.push_back({std::string(section), std::string(key), std::string(value)});
}

bool ProfileBatch::Commit() {
    // A link is updated where it points, its target replaced in the target's own directory; the
    // file behind a link that another user planted counts as one this user may not write.
    const FileLocation at = LocateFile(file_);
    if (at.fault != LocateFault::None) {
        return false;
    }
    const DirectoryLock lock(at);
    FileText read = ReadFileText(at);
    // A file that exists but cannot be read is not replaced, or its other lines would be lost;
    // one this user may not write is left as it is.
    if (read.result == ReadResult::Failed ||
        (read.result == ReadResult::Ok && !MayRewrite(at, read.mode))) {
        return false;
    }
    IniDocument document(read.text);
    bool allWritable = true;
    for (const Entry& entry : entries_) {
        if (IsWritable(entry.section, entry.key, entry.value)) {
            document.Set(entry.section, entry.key, entry.value);
        } else {
            allWritable = false;
        }
    }
    if (!allWritable && entries_.size() == 1) {
        return false;
    }
    return ReplaceFile(at, document.Text(), read.mode, read.result == ReadResult::Ok, lock) &&
           allWritable;
}

}  // namespace zv
