// The profile services on POSIX files: reads are bounded and never block, writes replace the
// file atomically.
#include "platform/profile/profile.h"

#include <sys/stat.h>

#include <climits>

#include "platform/profile/file_location.h"
#include "platform/profile/file_replace.h"
#include "platform/profile/save_lock.h"

namespace zv {
namespace {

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

ProfileSnapshot::ProfileSnapshot(const std::string& file) {
    FileText read = ReadFileText(LocateFile(file));
    state_ = read.result;
    if (state_ == ReadResult::Ok) {
        document_ = IniDocument(read.text);
    }
}

int ProfileSnapshot::GetInt(std::string_view section, std::string_view key,
                            int defaultValue) const {
    const auto value = document_.Find(section, key);
    return value ? LeadingNumber(*value) : defaultValue;
}

std::string ProfileSnapshot::GetString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue, std::size_t cap) const {
    const auto value = document_.Find(section, key);
    return CutText(value ? *value : defaultValue, cap);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& file) {
    return ProfileSnapshot(file).GetInt(section, key, defaultValue);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t cap,
                                    const std::string& file) {
    return ProfileSnapshot(file).GetString(section, key, defaultValue, cap);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& file) {
    ProfileBatch batch(file);
    batch.Write(section, key, value);
    return batch.Commit() == SaveResult::Saved;
}

void ProfileBatch::Write(std::string_view section, std::string_view key, std::string_view value) {
    entries_.push_back({std::string(section), std::string(key), std::string(value)});
}

SaveResult ProfileBatch::Commit() {
    // A link is updated where it points, its target replaced in the target's own directory; the
    // file behind a link that another user planted counts as one this user may not write.
    const FileLocation at = LocateFile(file_);
    if (at.fault != LocateFault::None) {
        return at.fault == LocateFault::ForeignLink ? SaveResult::ForeignLink
                                                    : SaveResult::Unreadable;
    }
    const SaveLock lock;
    if (!lock.Usable()) {
        return SaveResult::Busy;
    }
    const FileText read = ReadFileText(at);
    // A file that exists but cannot be read (or is too large to) is not replaced, or its other
    // lines would be lost; one this user may not write is left as it is.
    const bool existed = read.result == ReadResult::Ok;
    if (!existed && read.result != ReadResult::Missing) {
        return SaveResult::Unreadable;
    }
    if (existed && !MayRewrite(at, read.status.st_mode & 07777)) {
        return SaveResult::ReadOnly;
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
        return SaveResult::TextRefused;
    }
    // Only while no other save of this user's runs is a temporary file known to be left over.
    const SaveResult result = ReplaceFile(at, document.Text(), read, lock.Held(), access_);
    return result == SaveResult::Saved && !allWritable ? SaveResult::TextRefused : result;
}

}  // namespace zv
