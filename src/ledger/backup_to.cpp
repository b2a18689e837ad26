/*
 * Copies the open ledger into a freshly made file beside the chosen target, checks that copy, and
 * only then renames it over the target. backup_to first refuses targets that are folders, that
 * have no existing folder, that name the ledger or its journals, or that lie in the snapshots
 * folder. It then runs NewFile, copy_into and verify in that order, with flushes around the
 * rename. NewFile removes its file on any throw before keep(), and ReadTransaction holds one
 * snapshot of the ledger for the whole copy. The step hook lets tests throw between stages.
 */
#include "ledger/backup_to.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "ledger/error.h"
#include "ledger/quote.h"

namespace fs = std::filesystem;

namespace hb::ledger {
namespace {

// A function-local static, so the hook exists before any test sets it and is shared by every call
// of backup_to; it is empty by default.
std::function<void(std::string_view)>& step_hook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

// Does nothing while no hook is set; a hook that throws aborts backup_to at that stage.
void step(std::string_view name) {
  if (step_hook()) step_hook()(name);
}

std::string random_suffix() {
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  // sizeof counts the terminating null, so sizeof alphabet is 37 and the indices run 0 to 35,
  // covering the 36 letters and digits.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::string out;
  for (int i = 0; i < 12; ++i) out.push_back(alphabet[pick(device)]);
  return out;
}

fs::path ledger_file(Db& db) {
  const char* name = sqlite3_db_filename(db.getHandle(), "main");
  // An in-memory or temporary database gives a null or empty name; the empty path then makes
  // same_file false and skips the journal-name check.
  return name && *name ? fs::path(name) : fs::path();
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // Both paths must exist, so a target not yet written never matches here; an error counts as not
  // the same.
  return !a.empty() && !b.empty() && fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

void fsync_path(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  // A failure to open or flush is ignored: the flush is best effort and never fails the backup.
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// The new file, created exclusively so that nothing already there (a link
// planted under the name included) is ever written through; removed again
// unless kept.
class NewFile {
 public:
  // Up to 16 random names are tried. A name already taken (EEXIST) moves on to the next, while any
  // other error, such as no write permission, throws at once.
  explicit NewFile(const fs::path& folder) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      path_ = folder / (".hearthbook-copy-" + random_suffix() + ".tmp");
      const int fd = ::open(path_.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
      if (fd >= 0) {
        ::close(fd);
        return;
      }
      if (errno != EEXIST) {
        const int error = errno;
        throw Error("Could not write in " + hb::quoted(folder.string()) + ": " + std::strerror(error) + ".");
      }
    }
    throw Error("Could not make a new file in " + hb::quoted(folder.string()) + ".");
  }
  ~NewFile() {
    if (kept_) return;
    std::error_code ec;
    fs::remove(path_, ec);
    // The journal SQLite may leave beside the copy is removed with it.
    fs::remove(fs::path(path_.string() + "-journal"), ec);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  const fs::path& path() const { return path_; }
  // Called only after the rename succeeds, when the path names the finished backup.
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  bool kept_ = false;
};

// A read transaction on the ledger for the length of the copy, begun through
// the connection's busy handler (so a program mid-write is waited for as any
// change waits); none is begun inside a caller's own transaction.
class ReadTransaction {
 public:
  explicit ReadTransaction(Db& db) : db_(db) {
    // Zero autocommit means the caller already has a transaction open, which already fixes what is
    // read, so none is begun or ended here.
    if (!sqlite3_get_autocommit(db.getHandle())) return;
    db.exec("BEGIN");
    open_ = true;
    // BEGIN alone takes no lock in SQLite. Reading sqlite_master takes the shared lock now, so the
    // snapshot starts before the copy and any wait goes through the busy handler. If that read
    // fails, the transaction is closed before rethrowing.
    try {
      (void)db.execAndGet("SELECT COUNT(*) FROM sqlite_master");
    } catch (...) {
      end();
      throw;
    }
  }
  ~ReadTransaction() { end(); }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  // noexcept because it runs from the destructor: a failed COMMIT falls back to ROLLBACK, and a
  // failed ROLLBACK is swallowed.
  void end() noexcept {
    if (!open_) return;
    open_ = false;
    try {
      db_.exec("COMMIT");
    } catch (...) {
      try {
        db_.exec("ROLLBACK");
      } catch (...) {
      }
    }
  }
  Db& db_;
  bool open_ = false;
};

void copy_into(Db& db, const fs::path& dest) {
  const ReadTransaction reading(db);
  // reading is declared before target, so the target connection closes before the read transaction
  // ends.
  Db target(dest.string(), SQLite::OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
  sqlite3_backup* backup = sqlite3_backup_init(target.getHandle(), "main", db.getHandle(), "main");
  // On an init failure the error is reported from the target connection, where SQLite records it.
  if (!backup) throw SQLite::Exception(target.getHandle(), sqlite3_errcode(target.getHandle()));
  // One step inside the read transaction: the image is the ledger as one
  // commit left it, whatever another program writes meanwhile.
  const int result = sqlite3_backup_step(backup, -1);
  // finish is called whatever the step returned, so the backup object is released; the step's
  // error is reported first.
  const int finish = sqlite3_backup_finish(backup);
  if (result != SQLITE_DONE) throw Error(std::string("The copy failed: ") + sqlite3_errstr(result) + ".");
  if (finish != SQLITE_OK) throw Error(std::string("The copy failed: ") + sqlite3_errstr(finish) + ".");
}

void verify(const fs::path& copy) {
  Db check(copy.string(), SQLite::OPEN_READONLY | SQLITE_OPEN_NOFOLLOW);
  const std::string integrity = integrity_check(check);
  // Anything but the exact text "ok" is refused, with SQLite's report put in the message.
  if (integrity != "ok") throw Error("The copy failed its check (" + integrity + "); nothing was saved.");
  if (ledger_kind(check) != LedgerKind::ledger)
    throw Error("The copy does not read as a ledger; nothing was saved.");
}

}  // namespace

namespace detail {
// Replaces the hook for all later backups; passing an empty function turns it off.
void _set_backup_to_hook(std::function<void(std::string_view)> hook) { step_hook() = std::move(hook); }
}  // namespace detail

std::uintmax_t backup_to(Db& db, const fs::path& target, const fs::path& backups_folder) {
  // A path ending in a separator, such as "/media/stick/", has an empty file name and is refused
  // here.
  if (target.empty() || target.filename().empty()) throw Error("Choose a file to back up to.");
  std::error_code ec;
  const fs::path absolute = fs::absolute(target, ec);
  const fs::path folder = absolute.parent_path();
  if (fs::is_directory(absolute, ec))
    throw Error(hb::quoted(target.string()) + " is a folder: choose a file name.");
  if (!fs::is_directory(folder, ec)) throw Error("There is no folder " + hb::quoted(folder.string()) + ".");

  const fs::path ledger = ledger_file(db);
  if (same_file(absolute, ledger)) throw Error("That is the ledger itself: choose another file.");
  // The ledger's journals, which exist only at moments, are compared by name.
  const fs::path canonical_target = fs::weakly_canonical(absolute, ec);
  if (!ledger.empty()) {
    const fs::path canonical_ledger = fs::weakly_canonical(ledger, ec);
    // With the ledger at /home/u/ledger.db, a target resolving to /home/u/ledger.db-wal matches on
    // the third suffix and is refused.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      if (canonical_target == fs::path(canonical_ledger.string() + suffix))
        throw Error("That is the ledger itself: choose another file.");
    }
  }
  if (same_file(folder, backups_folder) ||
      (!backups_folder.empty() &&
       canonical_target.string().starts_with(fs::weakly_canonical(backups_folder, ec).string() + "/"))) {
    throw Error("The snapshots folder is pruned by the program: choose a folder of your own.");
  }

  // The new file sits in the target's own folder, so the rename stays on one file system and
  // replaces the target in one step.
  NewFile copy(folder);
  copy_into(db, copy.path());
  step("copied");
  verify(copy.path());
  step("verified");
  // The copy's data is flushed before the rename, so the target name never points at unflushed
  // contents.
  fsync_path(copy.path(), O_RDONLY | O_NOFOLLOW);
  if (::rename(copy.path().c_str(), absolute.c_str()) != 0) {
    const int error = errno;
    // Throwing here lets the NewFile destructor remove the copy, leaving the target as it was.
    throw Error("Could not save " + hb::quoted(target.string()) + ": " + std::strerror(error) + ".");
  }
  copy.keep();
  // Flushing the folder makes the rename itself durable.
  fsync_path(folder, O_RDONLY | O_DIRECTORY);
  // With the error_code overload, a size that cannot be read comes back as uintmax_t(-1).
  return fs::file_size(absolute, ec);
}

}  // namespace hb::ledger
