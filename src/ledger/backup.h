#pragma once
// Whole-file snapshots of the ledger: taking them, listing and pruning them,
// and putting one back as the live ledger. "Undo last change" is nothing but
// restoring the newest snapshot, so every snapshot is verified before it is
// handed back and a restore refuses a copy that fails its integrity check.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/dates.h"
#include "ledger/db.h"
#include "ledger/error.h"

namespace hb::ledger {

// A change refused because the undo point cannot be taken of a damaged
// ledger: "The ledger is damaged (...); restore a snapshot ...".
class LedgerDamaged : public Error {
 public:
  using Error::Error;
};

// Snapshots left after every prune.
inline constexpr int BACKUP_KEEP = 30;

// The label of the snapshot a restore takes of the ledger it replaces.
inline constexpr std::string_view PRE_RESTORE_LABEL = "pre-restore";

// A local date and time read from a snapshot's name.
struct LocalDateTime {
  dates::Ymd date;
  int hour = 0;
  int minute = 0;
  int second = 0;
  auto operator<=>(const LocalDateTime&) const = default;
};

struct BackupEntry {
  std::filesystem::path path;
  std::string name;
  std::string stamp;  // "YYYYMMDD-HHMMSS" as written in the name
  std::string label;
  int seq = 0;                        // 0 when the name carries no sequence
  std::optional<LocalDateTime> when;  // absent when the stamp is no real time
  std::uintmax_t size = 0;
  // When it was written, in nanoseconds of the program's clock (UTC), kept
  // increasing from one snapshot to the next; the listing's order.
  std::int64_t order = 0;
  // What it was taken before ("Add transaction: Newsagent £5.00"); may be empty.
  std::string description;
};

// The "backups" folder inside the data folder, created (owner-only) with its parents.
std::filesystem::path backup_dir(const std::filesystem::path& data_folder);
// The snapshot folder of the ledger at `ledger`: the "backups" folder beside
// it for the default ledger name, a folder of its own inside that for any
// other, so two ledgers in one folder never share their undo history.
// Created (owner-only) unless `create` is false.
std::filesystem::path backup_dir_for(const std::filesystem::path& ledger, bool create = true);

// Copies the live database into a new, verified, owner-only snapshot and
// returns its path. The copy is written under a temporary name and takes its
// snapshot name only once verified. Throws the underlying error when the copy
// cannot be made, and Error "snapshot failed its integrity check: ..." when
// the copy is unsound; either way nothing is left that lists as a snapshot.
std::filesystem::path snapshot(Db& db, const std::filesystem::path& folder, const std::string& label = "auto",
                               const std::optional<std::string>& stamp = std::nullopt);

// Every snapshot records the state of the ledger it copies (the fingerprint
// of ledger_fingerprint, read inside the read transaction of the copy), so a
// later change can tell whether the undo point already is a copy of the
// ledger as it is.

// Always a new "pre-action" snapshot.
std::filesystem::path pre_action_snapshot(Db& db, const std::filesystem::path& folder);

// The undo point before a change, then the folder pruned: nothing new when
// the undo point is, unchanged, the copy of the ledger exactly as it is now,
// else a new "pre-action" snapshot. A failure never stops the change; its
// reason is returned so that the user can be told. The one exception: a copy
// that fails its check because the ledger itself is damaged throws
// LedgerDamaged, and the change must not go ahead.
[[nodiscard]] std::optional<std::string> try_pre_action_snapshot(Db& db, const std::filesystem::path& folder);
// True when the ledger as `db` sees it is known to differ from what the undo
// point copies: another program changed it since the undo point was taken.
[[nodiscard]] bool undo_point_behind(Db& db, const std::filesystem::path& folder);
// "No snapshot could be taken before this change: {reason}; Undo will go back further"
[[nodiscard]] std::string snapshot_failure_note(const std::string& reason);

// Keeps the desktop program's next undo point ready, so that a change does
// not wait for a copy of the ledger. After a change (prepare(), once the
// window is rebuilt) a verified copy of the ledger as it now is is made on a
// thread of its own, with its own connection, while the user reads the
// screen; it is a "standby", under a name no listing sees, so that Undo still
// goes back to before the change just made. The next change (pre_action())
// gives it the name of its "pre-action" snapshot when the ledger is still
// exactly as copied, waiting for it first if it is still being made;
// otherwise it is dropped and the undo point taken as try_pre_action_snapshot
// does. Nothing is written to the ledger while a standby is made: every
// change first passes through pre_action(), and a write that does not waits
// on SQLite's lock and then leaves a standby that no longer matches.
class SnapshotKeeper {
 public:
  explicit SnapshotKeeper(std::filesystem::path folder);
  // Stops a standby still being made and waits for its thread.
  ~SnapshotKeeper();
  SnapshotKeeper(const SnapshotKeeper&) = delete;
  SnapshotKeeper& operator=(const SnapshotKeeper&) = delete;

  // The undo point before a change on `db`, then the folder pruned. A
  // failure's reason is returned so that the user can be told; only a
  // damaged ledger throws (LedgerDamaged): the change must not go ahead.
  [[nodiscard]] std::optional<std::string> pre_action(Db& db);
  // Starts a standby of the ledger behind `db` unless one is being made, or
  // one or the undo point already is of the ledger as it is. Never throws.
  void prepare(Db& db) noexcept;
  // A snapshot labelled `label` of the ledger as it is: the standby, when it
  // is one, else a new copy; for "auto", the undo point itself when it
  // already is one. Throws as snapshot() does, and LedgerDamaged.
  std::filesystem::path take(Db& db, const std::string& label);
  // Waits for a standby being made.
  void wait() noexcept;
  // Stops and drops any standby (before the ledger file is replaced).
  void cancel() noexcept;

  [[nodiscard]] bool standby_running() const;
  // A finished, verified standby is held.
  [[nodiscard]] bool standby_ready() const;
  // Tests: called on the standby's thread at each step of its copy; a throw
  // there fails the standby.
  void _set_standby_hook(std::function<void(std::string_view)> hook) { hook_ = std::move(hook); }

 private:
  struct Standby;
  std::filesystem::path folder_;
  std::unique_ptr<Standby> standby_;
  std::function<void(std::string_view)> hook_;
};

// An "auto" snapshot; unless forced, nothing is taken (and nullopt returned)
// when any snapshot already exists for today. Nothing is taken either when
// the undo point already is a copy of the ledger as it is.
std::optional<std::filesystem::path> auto_backup(Db& db, const std::filesystem::path& folder,
                                                 bool force = false);

// Recognised snapshots, the one written last first; empty when the folder
// does not exist. Leftovers of snapshots that never finished are removed first.
[[nodiscard]] std::vector<BackupEntry> list_backups(const std::filesystem::path& folder);

// The undo point: the newest snapshot that is not a "pre-restore" one, so that
// pressing Undo twice restores the same state twice and never redoes.
[[nodiscard]] std::optional<std::filesystem::path> newest_snapshot(const std::filesystem::path& folder);

// The snapshot Undo goes back to: the newest that is not a "pre-restore" one
// and is not a copy of the ledger exactly as `db` sees it now (one taken at
// the end of the last run, say), so that Undo always undoes something.
[[nodiscard]] std::optional<std::filesystem::path> undo_snapshot(Db& db, const std::filesystem::path& folder);

// Records what the undo point (the newest snapshot that is not a
// "pre-restore" one) was taken before: "Add transaction: Newsagent £5.00".
// Best effort; never throws.
void describe_undo_point(const std::filesystem::path& folder, const std::string& text) noexcept;

// What a snapshot was taken before, as recorded; empty when nothing was.
[[nodiscard]] std::string snapshot_description(const std::filesystem::path& snapshot);
// The same for every snapshot in `folder` that has one, by file name.
[[nodiscard]] std::map<std::string, std::string> snapshot_descriptions(const std::filesystem::path& folder);

[[nodiscard]] bool has_backup_today(const std::filesystem::path& folder);

// Deletes every recognised snapshot after the newest `keep`, except the
// newest "pre-action" one; returns how many were deleted. Files that cannot
// be deleted are skipped.
int prune(const std::filesystem::path& folder, int keep = BACKUP_KEEP);

// Replaces the live ledger file (through a symbolic link, the file it points
// to) with a verified snapshot of a Hearthbook ledger, after taking a
// "pre-restore" snapshot of the sound ledger it replaces into the backups
// folder beside `live_path`. Every connection to the live file must be closed
// first. Throws Error "no such backup: ...", "refusing to restore a backup that
// failed its integrity check: ...", "refusing to restore a file that is not a
// Hearthbook ledger: ...", "refusing to restore a backup written by a newer
// version of Hearthbook: ..." or "no snapshot of the ledger could be taken
// before the restore, ..." and then leaves the live file untouched.
std::filesystem::path restore(const std::filesystem::path& backup_path,
                              const std::filesystem::path& live_path);

// Removes the temporary copies a killed restore left beside the ledger.
void remove_stale_restore_copies(const std::filesystem::path& live_path);

namespace detail {

// The parts of a snapshot file name; nullopt when the name is no snapshot's.
struct SnapshotName {
  std::string stamp;
  std::string label;
  int seq = 0;
};
[[nodiscard]] std::optional<SnapshotName> _parse_name(const std::string& name);
[[nodiscard]] std::optional<LocalDateTime> _parse_stamp(const std::string& stamp);

// True when the file opens read-only as a database and its integrity check is
// "ok". Never throws.
[[nodiscard]] bool _verify(const std::filesystem::path& path) noexcept;
// folder/stem.db, else folder/stem-1.db, stem-2.db ... whichever is free first.
[[nodiscard]] std::filesystem::path _unique_path(const std::filesystem::path& folder,
                                                 const std::string& stem);
// Current local time as "YYYYMMDD-HHMMSS".
[[nodiscard]] std::string _stamp();
// The file a path names once every symbolic link is followed.
[[nodiscard]] std::filesystem::path _link_target(const std::filesystem::path& path);
// Removes what killed snapshots left: temporary copies no process is still
// writing, orphan journals, and empty or unfinished files under a snapshot's name.
void _clean_leftovers(const std::filesystem::path& folder);
// Tests: every file write of a restore fails (no space) once this many bytes
// have been written; nullopt restores normal writing.
void _set_write_budget(std::optional<std::size_t> bytes);

}  // namespace detail

}  // namespace hb::ledger
