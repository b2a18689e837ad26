/*
 * Lets commands tell the file a connection has open from whatever its path names now, by reading
 * SQLite's own descriptor through the Unix VFS and comparing device and inode. From that
 * descriptor and the database header it builds a fingerprint of committed content, stores it
 * beside the ledger in a ".verified" record, and compares it on a later open. CommandTransaction
 * takes the write lock with BEGIN IMMEDIATE, re-checks the path under it, and leaves a
 * thread-local note of the connection and its change count for holds_clean_write_lock.
 * ledger_file_at keeps exports off the ledger, its side files and its backups folder.
 */
#include "ledger/ledger_file.h"

#include <SQLiteCpp/Exception.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>

#include "ledger/error.h"

namespace hb::ledger {
namespace fs = std::filesystem;

namespace {

// The opening members of the Unix VFS's file object, unchanged since SQLite
// 3.7. SQLite offers no call that hands out its descriptor; every read of it
// below is checked against what the VFS itself reports before it is trusted.
struct UnixFileHead {
  const sqlite3_io_methods* methods;
  sqlite3_vfs* vfs;
  void* inode;
  int fd;
};

// Returns nullptr when the file control fails or the file has no methods, which SQLite leaves
// unset on a file it has not opened.
sqlite3_file* main_file(Db& db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db.getHandle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK)
    return nullptr;
  return file && file->pMethods ? file : nullptr;
}

// concat appends to the last component rather than adding a directory: "books.db" gives
// "books.db.verified".
fs::path record_path(const fs::path& ledger) { return fs::path(ledger).concat(".verified"); }

}  // namespace

fs::path db_file(Db& db) {
  const char* name = sqlite3_db_filename(db.getHandle(), "main");
  return name ? fs::path(name) : fs::path();
}

// The overlaid fd is accepted only when the head's VFS pointer matches the one SQLite reports,
// fstat finds a regular file, and its size equals what the VFS's own xFileSize returns.
std::optional<int> sqlite_descriptor(Db& db) {
  sqlite3_vfs* vfs = nullptr;
  if (sqlite3_file_control(db.getHandle(), "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs ||
      !vfs->zName)
    return std::nullopt;
  const std::string_view name = vfs->zName;
  if (name != "unix" && !name.starts_with("unix-")) return std::nullopt;
  sqlite3_file* file = main_file(db);
  if (!file) return std::nullopt;
  const auto* head = reinterpret_cast<const UnixFileHead*>(file);
  if (head->vfs != vfs || head->fd < 0) return std::nullopt;
  struct stat st {};
  sqlite3_int64 size = -1;
  if (::fstat(head->fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size != st.st_size) return std::nullopt;
  return head->fd;
}

// fstat on the descriptor, not the path, so the identity stays that of the open file even after
// another file is renamed over its name.
std::optional<FileId> open_file_id(Db& db) {
  const auto fd = sqlite_descriptor(db);
  struct stat st {};
  if (!fd || ::fstat(*fd, &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

std::optional<FileId> path_file_id(const fs::path& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

bool still_at_path(Db& db) {
  const fs::path file = db_file(db);
  if (file.empty()) return true;  // in memory: nothing can replace it
  const auto open = open_file_id(db);
  // Unlike require_still_at_path, an unknown descriptor yields false here; a path that no longer
  // exists also yields false, since nullopt never equals a value.
  return open && open == path_file_id(file);
}

void require_still_at_path(Db& db) {
  const fs::path file = db_file(db);
  if (file.empty()) return;
  // A missing path gives nullopt, which differs from a known open identity and so throws.
  const auto open = open_file_id(db);
  // Where SQLite's descriptor cannot be told, nothing is known to be wrong.
  if (open && open != path_file_id(file)) {
    throw Error("the ledger was replaced by another program; run the command again");
  }
}

std::optional<std::string> ledger_fingerprint(Db& db) {
  const auto fd = sqlite_descriptor(db);
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(*fd, &st) != 0) return std::nullopt;
  const auto at_path = path_file_id(db_file(db));
  if (!at_path || *at_path != FileId{st.st_dev, st.st_ino}) return std::nullopt;
  sqlite3_file* file = main_file(db);
  // 44 bytes reach the last value read: the four bytes at 40 through 43.
  std::array<unsigned char, 44> header{};
  if (!file || file->pMethods->xRead(file, header.data(), header.size(), 0) != SQLITE_OK) return std::nullopt;
  // Bytes 18 and 19 are 2 in write-ahead-log mode: commits then go to the log
  // and nothing read here would move.
  if (header[18] != 1 || header[19] != 1) return std::nullopt;
  // Big-endian, as the header stores it: bytes 00 00 01 02 give 258.
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
           (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
  };
  std::ostringstream out;
  // Text such as "dev:ino size sec.nsec counter cookie"; still_verified compares it byte for byte.
  out << st.st_dev << ':' << st.st_ino << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.'
      << st.st_mtim.tv_nsec << ' ' << be32(24) << ' ' << be32(40);
  return out.str();
}

namespace {

// The state under a read transaction of its own when the connection has none open.
std::optional<std::string> fingerprint_now(Db& db) {
  if (in_transaction(db)) return ledger_fingerprint(db);
  db.exec("BEGIN");
  std::optional<std::string> state;
  // A plain BEGIN takes no lock until the first read; the query on sqlite_master takes the shared
  // lock, so no writer can commit while the header and file status are read.
  try {
    (void)db.execAndGet("SELECT count(*) FROM sqlite_master");
    state = ledger_fingerprint(db);
  } catch (...) {
    db.exec("ROLLBACK");
    throw;
  }
  db.exec("COMMIT");
  return state;
}

}  // namespace

void mark_verified(Db& db) noexcept {
  try {
    const auto state = fingerprint_now(db);
    if (!state) return;
    const fs::path record = record_path(db_file(db));
    std::random_device random;
    // Retries only when the random name is already taken; any other open failure gives up, leaving
    // a full check next time.
    for (int attempt = 0; attempt < 8; ++attempt) {
      const fs::path part =
          fs::path(record).concat(".part-" + std::to_string(random()) + "-" + std::to_string(::getpid()));
      // O_EXCL with O_NOFOLLOW makes the call create a new file and never write through an
      // existing name or link; mode 0600 keeps it private.
      const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return;
      }
      const std::string text = *state + "\n";
      // A short write counts as failure, so a partial record is unlinked rather than renamed into
      // place.
      const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(fd);
      // Renaming replaces whatever the name held (a link included), never what it points to.
      if (!written || ::rename(part.c_str(), record.c_str()) != 0) ::unlink(part.c_str());
      return;
    }
  } catch (...) {
  }
}

bool still_verified(Db& db) {
  const auto state = fingerprint_now(db);
  if (!state) return false;
  // O_NOFOLLOW refuses a record that is a symbolic link.
  const int fd = ::open(record_path(db_file(db)).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[256];
  // One read of at most 256 bytes; the content must match the fingerprint plus newline exactly, so
  // a shorter or longer read never matches.
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return false;
  return std::string(buffer, static_cast<std::size_t>(n)) == *state + "\n";
}

void revoke_verified(const fs::path& ledger) noexcept {
  // Errors are ignored: a missing record already means no skipped check.
  if (ledger.empty()) return;
  ::unlink(record_path(ledger).c_str());
}

bool is_damage(const std::exception& failure) noexcept {
  const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&failure);
  if (!sqlite) return false;
  // The low byte is the primary result code, so extended codes such as a corrupt virtual table
  // still count.
  const int code = sqlite->getErrorCode() & 0xFF;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

std::optional<std::string> ledger_file_at(const fs::path& target, const fs::path& ledger) {
  if (ledger.empty()) return std::nullopt;
  std::error_code ec;
  const auto same_file = [](const fs::path& a, const fs::path& b) {
    const auto x = path_file_id(a);
    return x && x == path_file_id(b);
  };
  // Comparing names catches a target that does not exist yet, which same_file cannot identify.
  const auto same_name = [&](const fs::path& a, const fs::path& b) {
    return fs::weakly_canonical(fs::absolute(a), ec) == fs::weakly_canonical(fs::absolute(b), ec);
  };
  if (same_file(target, ledger) || same_name(target, ledger)) return "it is the ledger itself";
  // The rollback journal, write-ahead log and shared-memory file live beside the ledger under
  // these suffixes.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const fs::path side = fs::path(ledger).concat(suffix);
    if (same_file(target, side) || same_name(target, side)) return "it is the ledger's journal";
  }
  // Nothing goes into the snapshot folder, where a file would list as a snapshot.
  const fs::path backups = (ledger.has_parent_path() ? ledger.parent_path() : fs::path(".")) / "backups";
  // The target's folder and its parent are both checked, so a file one level inside the backups
  // folder is refused too.
  const fs::path folder = fs::absolute(target).parent_path();
  if (same_file(folder, backups)) return "it is in the ledger's backups folder";
  const fs::path above = folder.parent_path();
  if (same_file(above, backups)) return "it is in the ledger's backups folder";
  return std::nullopt;
}

namespace {

// One per thread: which connection holds a CommandTransaction's lock, and its total change count
// when the lock was taken.
struct CleanLock {
  Db* db = nullptr;
  sqlite3_int64 changes = 0;
};
thread_local CleanLock clean_lock;

}  // namespace

CommandTransaction::CommandTransaction(Db& db) : db_(db) {
  db_.exec("BEGIN IMMEDIATE");
  open_ = true;
  try {
    require_still_at_path(db_);
  } catch (...) {
    db_.exec("ROLLBACK");
    open_ = false;
    throw;
  }
  // Recorded only after the path check passes, so the baseline counts no change made under this
  // lock.
  clean_lock = {&db_, sqlite3_total_changes64(db_.getHandle())};
}

CommandTransaction::~CommandTransaction() {
  // Cleared only when the note is this transaction's, leaving another connection's note alone.
  if (clean_lock.db == &db_) clean_lock = {};
  if (!open_) return;
  try {
    db_.exec("ROLLBACK");
  } catch (...) {
  }
}

void CommandTransaction::commit() {
  if (clean_lock.db == &db_) clean_lock = {};
  if (!open_) return;
  stop_point("commit");
  db_.exec("COMMIT");
  // Reset only after COMMIT succeeds; if it throws, the destructor still rolls back.
  open_ = false;
  stop_point("committed");
}

bool holds_clean_write_lock(Db& db) {
  // Any write since the lock was taken raises the total change count and so ends the clean state.
  return clean_lock.db == &db && in_transaction(db) &&
         sqlite3_total_changes64(db.getHandle()) == clean_lock.changes;
}

}  // namespace hb::ledger
