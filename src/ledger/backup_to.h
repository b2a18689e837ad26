#pragma once
// A copy of the ledger put where the user chooses (a memory stick, another
// drive), beside the snapshots the program keeps by itself.
#include <filesystem>
#include <functional>
#include <string_view>

#include "ledger/db.h"

namespace hb::ledger {

// Copies the ledger behind `db`, as last committed, to `target` and returns
// the bytes written. The copy is made from the open connection into a new
// file of a random name in the target's folder, verified (integrity check,
// and that it reads as this version's ledger), flushed, and only then renamed
// over `target`; a copy that fails leaves nothing behind and `target` as it
// was. Refuses (Error) a target that is a folder, in no existing folder, the
// ledger itself or one of its journals, or inside `backups_folder` (where
// snapshots live and are pruned).
std::uintmax_t backup_to(Db& db, const std::filesystem::path& target,
                         const std::filesystem::path& backups_folder);

namespace detail {
// Tests: called with each step's name ("copied", "verified") before the next;
// a throw there fails the copy at that point.
void _set_backup_to_hook(std::function<void(std::string_view)> hook);
}  // namespace detail

}  // namespace hb::ledger
