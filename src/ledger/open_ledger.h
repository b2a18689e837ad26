#pragma once
// Opening the ledger the way start-up does: create, migrate, seed, check.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ledger/db.h"
#include "ledger/ledger_file.h"

namespace hb::ledger {

struct OpenLedger {
  std::unique_ptr<Db> db;
  std::filesystem::path path;
};

// How much of the file is read for damage before anything else is done.
//   full: every page, every time (the desktop program's start).
//   unless_verified: every page, unless the file is exactly as it was when a
//     full check last passed or when this program's own committed change last
//     left it (mark_verified): same size, modification time, change counter
//     and schema cookie. A file damaged from outside since then has a new
//     modification time and is checked in full. The headless tool opens this
//     way, so a read answers without reading every page of a sound file.
//   quick: the structural check alone.
//   none: no check.
enum class OpenCheck { full, unless_verified, quick, none };

// The marker of a verified file and the file's fingerprint are bound to the
// connection: see ledger_file.h.

// Throws Error "{path} failed its integrity check (...); restore a snapshot ..." on a
// damaged file (and removes its verified marker), refuses a path that names
// something other than a regular file, and names the file and what to do for
// every failure to open it.
[[nodiscard]] OpenLedger open_ledger(const std::optional<std::filesystem::path>& path = std::nullopt,
                                     OpenCheck check = OpenCheck::full);

}  // namespace hb::ledger
