#pragma once
// Opening the ledger the way start-up does: create, migrate, seed, check.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ledger/db.h"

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

// What identifies the committed content of a ledger file: its device and
// inode, size, modification time in nanoseconds, and the header's change
// counter and schema cookie, which every commit in rollback-journal mode
// moves. Read while a read transaction is open on the file, it is the state
// that transaction sees. nullopt when the file cannot be read, and in
// write-ahead-log mode, where a commit leaves the main file as it was.
[[nodiscard]] std::optional<std::string> ledger_fingerprint(const std::filesystem::path& ledger);

// Records the file's present state as sound, for OpenCheck::unless_verified.
// Best effort: a record that cannot be written only means a full check next time.
void mark_verified(const std::filesystem::path& ledger) noexcept;

// True when the file is exactly as mark_verified last recorded it: a full
// check would find nothing new. The desktop program opens with no check and
// runs the full one in the background unless this holds.
[[nodiscard]] bool still_verified(const std::filesystem::path& ledger);

// Throws Error "{path} failed its integrity check (...); restore a snapshot ..." on a
// damaged file, and names the file and what to do for every failure to open it.
[[nodiscard]] OpenLedger open_ledger(const std::optional<std::filesystem::path>& path = std::nullopt,
                                     OpenCheck check = OpenCheck::full);

}  // namespace hb::ledger
