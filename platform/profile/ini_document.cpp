// Parsing and editing of INI lines: CRLF, LF and a lone CR end a line, names compare without
// case, blanks around names and values are trimmed, one pair of enclosing double quotes is taken
// off a value, ';' starts a comment.
#include "platform/profile/ini_document.h"

#include <algorithm>

namespace zv {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsQuoted(std::string_view s) {
    return s.size() >= 2 && s.front() == '"' && s.back() == '"';
}

std::string_view Unquote(std::string_view s) {
    return IsQuoted(s) ? s.substr(1, s.size() - 2) : s;
}

// Reading trims blanks and takes quotes off, so a value that either would change is quoted.
std::string Quote(std::string_view value) {
    if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value))) {
        return "\"" + std::string(value) + "\"";
    }
    return std::string(value);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// The name of a section header line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    return Trim(line.substr(0, line.find(']')));
}

bool IsComment(std::string_view line) {
    line = Trim(line);
    return !line.empty() && line.front() == ';';
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
    std::size_t valueStart = 0;  // after the '=' and the blanks that follow it
};

std::optional<KeyValue> SplitKeyLine(std::string_view line) {
    if (IsComment(line) || SectionName(line)) {
        return std::nullopt;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t valueStart = eq + 1;
    while (valueStart < line.size() && IsBlank(line[valueStart])) {
        ++valueStart;
    }
    return KeyValue{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), valueStart};
}

}  // namespace

IniDocument::IniDocument(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) {
        byteOrderMark_ = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    while (!text.empty()) {
        const std::size_t at = text.find_first_of("\r\n");
        Line line;
        line.text = std::string(text.substr(0, at));
        if (at == std::string_view::npos) {
            text = {};
        } else {
            // CRLF, LF or a lone CR, each kept as the line had it.
            const std::size_t size = text.substr(at, 2) == "\r\n" ? 2 : 1;
            line.end = std::string(text.substr(at, size));
            text.remove_prefix(at + size);
        }
        lines_.push_back(std::move(line));
    }
}

std::optional<IniDocument::SectionRange> IniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i].text);
        if (!name || !SameName(*name, Trim(section))) {
            continue;
        }
        std::size_t end = i + 1;
        while (end < lines_.size() && !SectionName(lines_[end].text)) {
            ++end;
        }
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::FindKey(const SectionRange& range,
                                                std::string_view key) const {
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const auto kv = SplitKeyLine(lines_[i].text);
        if (kv && SameName(kv->key, Trim(key))) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> IniDocument::Find(std::string_view section,
                                                  std::string_view key) const {
    const auto range = FindSection(section);
    if (!range) {
        return std::nullopt;
    }
    const auto index = FindKey(*range, key);
    if (!index) {
        return std::nullopt;
    }
    return Unquote(SplitKeyLine(lines_[*index].text)->value);
}

std::string IniDocument::NewLineEnd() const {
    for (const Line& line : lines_) {
        if (!line.end.empty()) {
            return line.end;
        }
    }
    return "\n";
}

void IniDocument::EndLine(Line& line, const std::string& end) {
    if (line.end.empty()) {
        line.end = end;
    }
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string end = NewLineEnd();
    const std::string quoted = Quote(value);
    std::string keyLine = std::string(Trim(key)) + "=" + quoted;
    const auto range = FindSection(section);
    if (!range) {
        if (!lines_.empty()) {
            EndLine(lines_.back(), end);
        }
        // A blank line keeps the new section apart from the one before it.
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) {
            lines_.push_back({"", end});
        }
        lines_.push_back({"[" + std::string(Trim(section)) + "]", end});
        lines_.push_back({std::move(keyLine), end});
        return;
    }
    if (const auto index = FindKey(*range, key)) {
        // Keep the key as the file spells it; only the value changes.
        Line& line = lines_[*index];
        line.text = line.text.substr(0, SplitKeyLine(line.text)->valueStart) + quoted;
        return;
    }
    // After the section's last non-blank line, so blank lines before the next section stay put.
    std::size_t at = range->end;
    while (at > range->header + 1 && Trim(lines_[at - 1].text).empty()) {
        --at;
    }
    EndLine(lines_[at - 1], end);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(keyLine), end});
}

std::string IniDocument::Text() const {
    std::string text(byteOrderMark_ ? kByteOrderMark : std::string_view());
    for (const Line& line : lines_) {
        text += line.text;
        text += line.end;
    }
    return text;
}

}  // namespace zv
