// Find, add and delete of the reference-counted atoms.
#include "platform/qt/process/atom_store.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/qt/process/atom_file.h"
#include "platform/qt/process/file_lock.h"

namespace zv::qt {
namespace {

// Keeps named atoms with reference counts in a file that several processes can share. Each
// operation takes the lock file, reads the whole table afresh and, if it changes anything,
// replaces the file before the lock goes. Nothing of the table is held in memory between calls;
// only the directory and the text of the last trouble are.
constexpr const char* kTableFile = "atoms";
constexpr const char* kLockFile = "atoms.lock";

std::optional<AtomTable> LoadTable(const std::filesystem::path& dir) {
    const std::optional<std::string> text = ReadAtomFile(dir / kTableFile);
    if (!text) {
        // Means unreadable. A file that does not exist yet reads as empty text and parses to an
        // empty table instead.
        return std::nullopt;
    }
    return ParseAtomTable(*text);
}

// The next free value from table.next on, wrapping within the atom range; 0 when all are used.
Atom FreeValue(const AtomTable& table) {
    // 0xFFFF - 0xC000 + 1 is 16384 values.
    constexpr Atom kRange = kLastAtom - kFirstAtom + 1;
    for (Atom step = 0; step < kRange; ++step) {
        // With next at 0xFFFF, step 0 tries 0xFFFF and step 1 gives 16384 % 16384 = 0, so 0xC000.
        const Atom value = kFirstAtom + (table.next - kFirstAtom + step) % kRange;
        const bool used = std::any_of(table.records.begin(), table.records.end(),
                                      [value](const AtomRecord& r) { return r.value == value; });
        if (!used) {
            return value;
        }
    }
    return 0;
}

// Reads need only a shared lock: the table is replaced whole, never changed in place.
template <typename Match>
std::optional<AtomRecord> LookUp(const std::filesystem::path& dir, Match match,
                                 std::string& trouble) {
    if (dir.empty()) {
        return std::nullopt;
    }
    // Held until the function returns, so it covers the read below.
    const FileLock lock(dir / kLockFile, FileLock::Mode::Shared);
    trouble = lock.Refusal();
    const std::optional<AtomTable> table = lock.Held() ? LoadTable(dir) : std::nullopt;
    if (!table) {
        return std::nullopt;
    }
    const auto found = std::find_if(table->records.begin(), table->records.end(), match);
    if (found == table->records.end()) {
        return std::nullopt;
    }
    return *found;
}

Atom NextAfter(Atom value) {
    return value == kLastAtom ? kFirstAtom : value + 1;
}

}  // namespace

AtomStore::AtomStore(std::filesystem::path dir) : dir_(std::move(dir)) {}

Atom AtomStore::Find(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) {
        return 0;
    }
    const std::optional<AtomRecord> record = LookUp(
        dir_, [name](const AtomRecord& r) { return r.name == name; }, trouble_);
    return record ? record->value : 0;
}

Atom AtomStore::Add(std::string_view name) {
    if (dir_.empty() || name.empty() || name.size() > kMaxNameBytes) {
        return 0;
    }
    // Exclusive over reading, changing and replacing; otherwise two processes adding at once could
    // each write a table lacking the other's change.
    const FileLock lock(dir_ / kLockFile, FileLock::Mode::Exclusive);
    trouble_ = lock.Refusal();
    if (!lock.Held()) {
        return 0;
    }
    RemoveAbandonedTemporaries(dir_ / kTableFile);
    // A table that cannot be parsed holds nothing anyone can find; it is started afresh rather
    // than leaving every later start without its guard.
    AtomTable table = LoadTable(dir_).value_or(AtomTable{});
    Atom value = 0;
    for (AtomRecord& record : table.records) {
        if (record.name == name) {
            // One more would wrap the count to 0, and a record with count 0 makes the parser
            // reject the whole table.
            if (record.count == ~0U) {
                return 0;
            }
            ++record.count;
            value = record.value;
        }
    }
    // Zero can stand for "not found", since valid atoms start at 0xC000.
    if (value == 0) {
        value = FreeValue(table);
        if (value == 0) {
            return 0;
        }
        table.records.push_back({value, 1, std::string(name)});
        // Moving the start on keeps a value that was just deleted from being handed out again at
        // once.
        table.next = NextAfter(value);
    }
    // An atom is reported only once its reference is in the file.
    return Replace(table) ? value : 0;
}

void AtomStore::Delete(Atom atom) {
    if (dir_.empty() || atom == 0) {
        return;
    }
    const FileLock lock(dir_ / kLockFile, FileLock::Mode::Exclusive);
    trouble_ = lock.Refusal();
    if (!lock.Held()) {
        return;
    }
    RemoveAbandonedTemporaries(dir_ / kTableFile);
    std::optional<AtomTable> table = LoadTable(dir_);
    // Unlike Add, this does not start a damaged table afresh: there is no reference in it to drop.
    if (!table) {
        return;
    }
    auto& records = table->records;
    const auto found = std::find_if(records.begin(), records.end(),
                                    [atom](const AtomRecord& r) { return r.value == atom; });
    if (found == records.end()) {
        return;
    }
    // The parser refuses records with count 0, so this cannot wrap; a count of 1 falls to 0 and
    // the record goes.
    if (--found->count == 0) {
        records.erase(found);
    }
    Replace(*table);
}

bool AtomStore::Replace(const AtomTable& table) {
    const std::filesystem::path file = dir_ / kTableFile;
    const int error = ReplaceAtomFile(file, FormatAtomTable(table));
    if (error != 0) {
        trouble_ = DescribeFileError(file, error, "written");
    }
    return error == 0;
}

// A snapshot: the lock is released before the count is returned, so another process may change it
// at once.
unsigned AtomStore::ReferenceCount(Atom atom) {
    const std::optional<AtomRecord> record = LookUp(
        dir_, [atom](const AtomRecord& r) { return r.value == atom; }, trouble_);
    return record ? record->count : 0;
}

}  // namespace zv::qt
