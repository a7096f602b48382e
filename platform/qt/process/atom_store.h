// System-wide (per-user) reference-counted atoms kept in a small locked file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/qt/process/atom_file.h"
#include "platform/services.h"

namespace zv::qt {

// Every process that opens a store on the same directory sees the same atoms. Each change is a
// read-modify-write under an exclusive lock, and the file is replaced atomically, so concurrent
// starts never lose a count and a crash never leaves it half-written. An atom outlives the
// process that added it until it is deleted as often as it was added.
class AtomStore {
  public:
    static constexpr std::size_t kMaxNameBytes = 255;

    explicit AtomStore(std::filesystem::path dir);

    // 0 when the name has no atom (or the store cannot be read).
    Atom Find(std::string_view name);
    // Adds one to the name's count, creating the atom at 1; its value stays the same while it
    // exists. 0 for an empty or over-long name, or when the store cannot be written.
    Atom Add(std::string_view name);
    // Takes one from the count and removes the atom at zero; an unknown atom does nothing.
    void Delete(Atom atom);
    // The atom's count, 0 when it does not exist.
    unsigned ReferenceCount(Atom atom);
    // Why the last Find, Add or Delete could not use the store (the file and the cause); empty
    // when it could. A damaged table is no such cause: the next Add starts it afresh.
    const std::string& Trouble() const { return trouble_; }

  private:
    bool Replace(const AtomTable& table);

    std::filesystem::path dir_;
    std::string trouble_;
};

}  // namespace zv::qt
