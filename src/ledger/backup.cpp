#include "ledger/backup.h"

#include <SQLiteCpp/Exception.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>
#include <tuple>

#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/ledger_file.h"
#include "ledger/open_ledger.h"
#include "ledger/paths.h"
#include "ledger/snapshot_files.h"

namespace hb::ledger {
namespace fs = std::filesystem;
using namespace snapfiles;

namespace detail {

std::optional<SnapshotName> _parse_name(const std::string& name) {
  std::string_view s = name;
  if (!s.starts_with(PRODUCT_PREFIX) || !s.ends_with(SUFFIX)) return std::nullopt;
  s.remove_prefix(PRODUCT_PREFIX.size());
  s.remove_suffix(SUFFIX.size());
  // stamp (15) + "-" + at least one label character
  if (s.size() < 17 || !valid_stamp(s.substr(0, 15)) || s[15] != '-') return std::nullopt;
  const std::string_view stamp = s.substr(0, 15);
  std::string_view body = s.substr(16);
  // The label is the shortest run that leaves either nothing or "-digits",
  // so trailing "-digits" are always the sequence.
  std::size_t digits_start = body.size();
  while (digits_start > 0 && is_digit(body[digits_start - 1])) --digits_start;
  std::string_view label = body;
  std::string_view seq;
  if (digits_start < body.size()) {
    if (digits_start < 2 || body[digits_start - 1] != '-') return std::nullopt;
    label = body.substr(0, digits_start - 1);
    seq = body.substr(digits_start);
  }
  if (!valid_label(label)) return std::nullopt;
  SnapshotName result{std::string(stamp), std::string(label), 0};
  if (!seq.empty()) {
    // A sequence too long for an int is still a sequence; it sorts last-written-first.
    long long value = 0;
    for (const char c : seq) value = std::min<long long>(value * 10 + (c - '0'), 1'000'000'000);
    result.seq = static_cast<int>(value);
  }
  return result;
}

std::optional<LocalDateTime> _parse_stamp(const std::string& stamp) {
  if (!valid_stamp(stamp)) return std::nullopt;
  const auto num = [&](std::size_t at, std::size_t len) { return std::stoi(stamp.substr(at, len)); };
  LocalDateTime t{{num(0, 4), num(4, 2), num(6, 2)}, num(9, 2), num(11, 2), num(13, 2)};
  if (!dates::is_iso_date(dates::format_iso(t.date))) return std::nullopt;
  if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

bool _verify(const fs::path& path) noexcept { return verify_file(path, nullptr); }

fs::path _unique_path(const fs::path& folder, const std::string& stem) {
  fs::path candidate = folder / (stem + ".db");
  for (int n = 1; fs::exists(candidate); ++n) candidate = folder / (stem + "-" + std::to_string(n) + ".db");
  return candidate;
}

std::string _stamp() {
  const std::time_t t = std::chrono::system_clock::to_time_t(clock::now());
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

}  // namespace detail

fs::path backup_dir(const fs::path& data_folder) {
  const fs::path dir = data_folder / "backups";
  paths::create_private_dirs(dir);
  return dir;
}

fs::path backup_dir_for(const fs::path& ledger, bool create) {
  const fs::path parent = ledger.has_parent_path() ? ledger.parent_path() : fs::path(".");
  const fs::path dir = create ? backup_dir(parent) : parent / "backups";
  const std::string name = ledger.filename().string();
  if (name == DEFAULT_DB_NAME) return dir;
  // Another ledger in the same folder keeps its snapshots apart, so that its
  // changes never count toward, list with or prune the default ledger's.
  const fs::path own = dir / name;
  if (create) paths::create_private_dirs(own);
  return own;
}

fs::path snapshot(Db& db, const fs::path& folder, const std::string& label,
                  const std::optional<std::string>& stamp) {
  return snapshot_taken(db, folder, label, stamp).path;
}

bool undo_point_behind(Db& db, const fs::path& folder) {
  const auto state = live_state(db);
  return state && !undo_point_is(folder, *state);
}

fs::path pre_action_snapshot(Db& db, const fs::path& folder) { return snapshot(db, folder, "pre-action"); }

std::optional<std::string> try_pre_action_snapshot(Db& db, const fs::path& folder) {
  std::optional<std::string> failure;
  try {
    // The undo point may already be a copy of the ledger exactly as it is.
    const auto state = live_state(db);
    if (!state || !undo_point_is(folder, *state)) (void)pre_action_snapshot(db, folder);
  } catch (const LedgerDamaged&) {
    throw;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  prune_quietly(folder);
  return failure;
}

std::string snapshot_failure_note(const std::string& reason) {
  return "No snapshot could be taken before this change: " + reason + "; Undo will go back further";
}

std::optional<fs::path> auto_backup(Db& db, const fs::path& folder, bool force) {
  if (!force && has_backup_today(folder)) return std::nullopt;
  // A copy of a ledger the undo point already copies would only push real
  // undo points out of the folder.
  if (const auto state = live_state(db); state && undo_point_is(folder, *state)) return std::nullopt;
  return snapshot(db, folder, "auto");
}

std::vector<BackupEntry> list_backups(const fs::path& folder) {
  std::vector<BackupEntry> entries;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return entries;
  detail::_clean_leftovers(folder);
  for (const auto& item : fs::directory_iterator(folder, ec)) {
    const std::string name = item.path().filename().string();
    const auto parsed = detail::_parse_name(name);
    if (!parsed) continue;
    struct stat st {};
    if (::stat(item.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    entries.push_back({item.path(),
                       name,
                       parsed->stamp,
                       parsed->label,
                       parsed->seq,
                       detail::_parse_stamp(parsed->stamp),
                       static_cast<std::uintmax_t>(st.st_size),
                       order_key(st),
                       {}});
  }
  const auto descriptions = snapshot_descriptions(folder);
  for (auto& entry : entries) {
    if (const auto found = descriptions.find(entry.name); found != descriptions.end()) {
      entry.description = found->second;
    }
  }
  // Written last first; the name only breaks ties (a file system with coarse
  // times, files copied in by hand) so that the order is always the same.
  std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
    return std::tie(a.order, a.stamp, a.seq, a.name) > std::tie(b.order, b.stamp, b.seq, b.name);
  });
  return entries;
}

std::optional<fs::path> newest_snapshot(const fs::path& folder) {
  // A "pre-restore" snapshot is what a restore replaced: going back to it
  // would redo, not undo, so the undo point is the newest one before it.
  for (const auto& entry : list_backups(folder)) {
    if (entry.label != PRE_RESTORE_LABEL) return entry.path;
  }
  return std::nullopt;
}

bool has_backup_today(const fs::path& folder) {
  const std::string today = clock::today();
  for (const auto& entry : list_backups(folder)) {
    if (entry.when && dates::format_iso(entry.when->date) == today) return true;
  }
  return false;
}

int prune(const fs::path& folder, int keep) {
  const auto entries = list_backups(folder);
  int deleted = 0;
  // The newest snapshot taken before a change is what Undo goes back to: it
  // stays even when newer snapshots fill the count.
  const auto undo_point = std::find_if(entries.begin(), entries.end(),
                                       [](const BackupEntry& e) { return e.label == "pre-action"; });
  for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < entries.size(); ++i) {
    if (undo_point != entries.end() && entries[i].path == undo_point->path) continue;
    std::error_code ec;
    if (fs::remove(entries[i].path, ec) && !ec) ++deleted;
  }
  return deleted;
}

namespace {

// A source in write-ahead-log mode keeps its last commits in its log, which a
// copy of the main file would leave behind.
void refuse_wal_source(const fs::path& source) {
  unsigned char header[20] = {};
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  const bool wal_header = in.get() >= 0 && ::pread(in.get(), header, sizeof header, 0) == sizeof header &&
                          (header[18] == 2 || header[19] == 2);
  std::error_code ec;
  const fs::path log = fs::path(source).concat("-wal");
  if (wal_header || (fs::exists(log, ec) && fs::file_size(log, ec) > 0)) {
    throw Error("refusing to restore a file in write-ahead-log mode, whose last changes a copy would lose: " +
                source.string() +
                " (open it with sqlite3 and run PRAGMA journal_mode=DELETE, then restore it again)");
  }
}

// The first table or column this version's ledger has that `copy` lacks,
// once `copy` is brought up to this version as opening it would.
std::optional<std::string> missing_from(Db& copy) {
  Db reference(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  (void)migrate(reference);
  (void)migrate(copy);
  SQLite::Statement tables(
      reference, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  while (tables.executeStep()) {
    const std::string table = tables.getColumn(0).getString();
    SQLite::Statement expected(reference, "SELECT name FROM pragma_table_info(?)");
    expected.bind(1, table);
    SQLite::Statement present(copy, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    present.bind(1, table);
    bool any = false;
    while (expected.executeStep()) {
      any = true;
      present.reset();
      present.bind(2, expected.getColumn(0).getString());
      if (!present.executeStep()) {
        SQLite::Statement has(copy, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        has.bind(1, table);
        if (!has.executeStep()) return "no table " + table;
        return "no column " + table + "." + expected.getColumn(0).getString();
      }
    }
    if (!any) return "no table " + table;
  }
  return std::nullopt;
}

// A restore's copy holds a whole ledger of this version: every table and
// column of it, after the migrations opening it would apply.
void require_whole_ledger(const fs::path& copy_path, const fs::path& backup_path) {
  std::optional<std::string> missing;
  try {
    Db copy(copy_path, SQLite::OPEN_READWRITE);
    missing = missing_from(copy);
  } catch (const std::exception& e) {
    missing = e.what();
  }
  if (missing) {
    throw Error("refusing to restore a file that is not a Hearthbook ledger: " + backup_path.string() + " (" +
                *missing + ")");
  }
}

bool is_busy(const std::exception& failure) {
  const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&failure);
  return sqlite &&
         ((sqlite->getErrorCode() & 0xFF) == SQLITE_BUSY || (sqlite->getErrorCode() & 0xFF) == SQLITE_LOCKED);
}

}  // namespace

fs::path restore(const fs::path& backup_path, const fs::path& live_path) {
  std::error_code ec;
  if (!fs::exists(backup_path, ec)) throw Error("no such backup: " + backup_path.string());
  refuse_wal_source(backup_path);
  if (!detail::_verify(backup_path)) {
    throw Error("refusing to restore a backup that failed its integrity check: " + backup_path.string());
  }
  {
    Db candidate(file_uri(backup_path), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    switch (ledger_kind(candidate)) {
      case LedgerKind::ledger:
        break;
      case LedgerKind::newer:
        throw Error("refusing to restore a backup written by a newer version of Hearthbook: " +
                    backup_path.string());
      case LedgerKind::empty:
      case LedgerKind::foreign:
        throw Error("refusing to restore a file that is not a Hearthbook ledger: " + backup_path.string());
    }
  }
  // Through a symbolic link, the file it points to is the ledger.
  const fs::path target = detail::_link_target(live_path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    throw Error(live_path.string() + " is not a ledger file (it is not a regular file); nothing was changed");
  }
  paths::create_private_dirs(folder);

  // The old ledger's write lock is held from its "pre-restore" snapshot to
  // the swap: another program's change either commits before it, and is in
  // that snapshot, or waits and then finds the ledger replaced. Opening the
  // old ledger also rolls back a journal left by a change killed mid-commit,
  // so that journal can never meet the restored file.
  std::unique_ptr<Db> old;
  std::unique_ptr<CommandTransaction> lock;
  if (exists) {
    try {
      old = std::make_unique<Db>(target, SQLite::OPEN_READWRITE);
      old->setBusyTimeout(BUSY_TIMEOUT_MS);
    } catch (const std::exception&) {
      old.reset();
    }
    // A sound old ledger is kept as a "pre-restore" snapshot first: a
    // mistaken restore can itself be put right. A damaged one cannot be
    // snapshot, and replacing it is what the restore is for.
    bool sound = false;
    if (old) {
      try {
        sound = integrity_check(*old) == "ok" && ledger_kind(*old) == LedgerKind::ledger;
      } catch (const std::exception& e) {
        if (is_busy(e)) throw;
      }
    }
    const fs::path backups = backup_dir_for(live_path);
    for (int attempt = 0;; ++attempt) {
      std::optional<Taken> taken;
      if (sound) {
        try {
          taken = snapshot_taken(*old, backups, std::string(PRE_RESTORE_LABEL));
        } catch (const std::exception& e) {
          throw Error(std::string("no snapshot of the ledger could be taken before the restore, so nothing "
                                  "was changed: ") +
                      e.what());
        }
      }
      if (old) {
        try {
          lock = std::make_unique<CommandTransaction>(*old);
        } catch (const std::exception& e) {
          // Busy past the wait: nothing is replaced under another program's change.
          if (is_busy(e)) throw;
          lock.reset();  // a file too damaged to lock is replaced as it is
        }
      }
      // The copy is a snapshot of the ledger as it stands under the lock,
      // unless another program changed it between the two.
      if (!taken || !taken->state || !lock || live_state(*old) == taken->state) break;
      lock.reset();
      std::error_code ignored;
      fs::remove(taken->path, ignored);
      if (attempt == 4) {
        throw Error(
            "the ledger kept changing while the restore waited for it; close the other program using "
            "it and try again (nothing was changed)");
      }
    }
  }
  stop_point("restore-checked");

  // Written beside the live file and renamed over it, so the live ledger is
  // at every instant either the old file or the complete new one.
  TempFile temp(folder, target.filename().string() + std::string(RESTORE_TEMP_INFIX));
  copy_into(backup_path, temp);
  require_whole_ledger(temp.path(), backup_path);
  stop_point("restore-copied");

  // No journal or write-ahead log of the old ledger may outlive it.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    fs::remove(fs::path(target.string() + suffix), ec);
  }
  sync_folder(folder);
  stop_point("restore-side-files-removed");

  if (::rename(temp.path().c_str(), target.c_str()) != 0) throw_errno("cannot replace the ledger", target);
  temp.keep();
  stop_point("restore-renamed");
  sync_folder(folder);
  // The old file's marker describes a file that is gone.
  revoke_verified(target);
  return live_path;
}

void remove_stale_restore_copies(const fs::path& live_path) {
  const fs::path target = detail::_link_target(live_path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  remove_stale_temps(folder, target.filename().string() + std::string(RESTORE_TEMP_INFIX));
}

namespace detail {

fs::path _link_target(const fs::path& path) {
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(current, ec)) return current;
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) return current;
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  throw Error("too many symbolic links: " + path.string());
}

void _clean_leftovers(const fs::path& folder) {
  remove_stale_temps(folder, SNAPSHOT_TEMP_PREFIX);
  // Snapshot-named files left half-written by older versions: empty, or with
  // the journal of a copy that never finished beside them.
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(folder, ec)) {
    const std::string name = item.path().filename().string();
    std::error_code item_ec;
    if (name.ends_with("-journal")) {
      const std::string main = name.substr(0, name.size() - 8);
      if (_parse_name(main)) {
        fs::remove(folder / main, item_ec);
        fs::remove(item.path(), item_ec);
      }
    } else if (_parse_name(name) && item.is_regular_file(item_ec) && item.file_size(item_ec) == 0 &&
               !item_ec) {
      fs::remove(item.path(), item_ec);
    }
  }
}

void _set_write_budget(std::optional<std::size_t> bytes) { set_write_budget(bytes); }

}  // namespace detail

}  // namespace hb::ledger
