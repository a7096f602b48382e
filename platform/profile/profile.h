// Profile (INI) files: read an int or a string, write a string, one key at a time or in a batch.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/file_read.h"
#include "platform/profile/file_replace.h"
#include "platform/profile/ini_document.h"

namespace zv {

// The file read once, whole, for any number of lookups. A file that cannot be read (too large,
// not a regular file, reached through another user's link) answers every lookup with its
// default, as a missing one does.
class ProfileSnapshot {
  public:
    explicit ProfileSnapshot(const std::string& file);
    ReadResult State() const { return state_; }
    // As GetPrivateProfileInt and GetPrivateProfileString below.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t cap) const;

  private:
    ReadResult state_ = ReadResult::Failed;
    IniDocument document_;
};

// The file is read as the write would reach it; reached through another user's link, too large
// or not a regular file, it reads as missing.
// The default when the file, the section or the key is missing; otherwise the value's leading
// number (optional blanks and sign, then digits), 0 when it does not begin with one. Values
// beyond int range clamp to it.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& file);

// The key's value, or defaultValue when the key is missing, cut to at most cap characters
// (bytes). A present key with an empty value yields the empty text, not the default.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t cap,
                                    const std::string& file);

// Sets the key, creating the file, section and key where missing, and keeps every other line
// as it was. The file is replaced atomically (a symbolic link of this user's own or of root's
// is followed and its target replaced); false when it could not be written, when this user may
// not write it or another user's link leads to it (it is then left as it is), when the file
// would grow above kMaxProfileBytes (left as well), or when the text would break a line (a
// line break in any of them, ']' in the section, '=' in the key).
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& file);

// Several keys set with one atomic replace of the file, in the order they were given, as the
// same WritePrivateProfileString calls would leave it.
class ProfileBatch {
  public:
    // A file the commit has to make gets the bits that access says.
    explicit ProfileBatch(std::string file, NewFileAccess access = NewFileAccess::AsUmaskLeaves)
        : file_(std::move(file)), access_(access) {}
    void Write(std::string_view section, std::string_view key, std::string_view value);
    // Reads the file as it is now, applies the writes and replaces it, as one save of this
    // user's at a time. A write whose text would break a line is refused and skipped; the others
    // still land (TextRefused). Any other result but Saved leaves the file as it was, among
    // them a replacement that a later read would refuse as too large (TooLarge).
    SaveResult Commit();

  private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    std::string file_;
    NewFileAccess access_;
    std::vector<Entry> entries_;
};

}  // namespace zv
