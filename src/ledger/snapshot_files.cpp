#include "ledger/snapshot_files.h"

#include <SQLiteCpp/Exception.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <system_error>

#include "ledger/backup.h"
#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/ledger_file.h"
#include "ledger/paths.h"

namespace hb::ledger::snapfiles {

namespace {
bool is_label_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'; }
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }
}  // namespace

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool valid_label(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_label_char); }
bool valid_stamp(std::string_view s) {
  return s.size() == 15 && all_digits(s.substr(0, 8)) && s[8] == '-' && all_digits(s.substr(9, 6));
}

[[noreturn]] void throw_errno(const std::string& what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

int Fd::close() {
  if (fd_ < 0) return 0;
  const int rc = ::close(fd_);
  fd_ = -1;
  return rc;
}

namespace {
// Bytes left before an injected write failure (tests only); negative: none.
long long write_budget = -1;
}  // namespace

void set_write_budget(std::optional<std::size_t> bytes) {
  write_budget = bytes ? static_cast<long long>(*bytes) : -1;
}

void write_all(int fd, const char* data, std::size_t size, const fs::path& path) {
  while (size > 0) {
    std::size_t chunk = size;
    if (write_budget >= 0) {
      if (write_budget == 0) {
        errno = ENOSPC;
        throw_errno("cannot write", path);
      }
      chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(write_budget));
      write_budget -= static_cast<long long>(chunk);
    }
    const ssize_t n = ::write(fd, data, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno("cannot write", path);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Makes a rename in `folder` durable. Some file systems cannot sync a
// folder; the data itself is already on disk by then, so that is not fatal.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

namespace {

// Temporary files this process holds: a clean-up here must never open and
// close one (that would drop the locks SQLite holds on it while it copies).
std::mutex own_temps_mutex;
std::set<std::string> own_temps;

bool is_own_temp(const fs::path& path) {
  const std::lock_guard lock(own_temps_mutex);
  return own_temps.contains(path.string());
}

}  // namespace

TempFile::TempFile(const fs::path& folder, const std::string& prefix) {
  for (;;) {
    std::string pattern = (folder / (prefix + "XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    path_ = pattern;
    if (fd_ < 0) throw_errno("cannot create temporary file", path_);
    {
      const std::lock_guard lock(own_temps_mutex);
      own_temps.insert(path_.string());
    }
    ::flock(fd_, LOCK_EX);
    // Another program's clean-up may have removed the name between its
    // creation and the lock: then this file is nameless and a new one is made.
    struct stat held {
    }, named{};
    if (::fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return;
    forget();
    ::close(fd_);
    fd_ = -1;
  }
}

TempFile::~TempFile() {
  if (!kept_) {
    std::error_code ignored;
    fs::remove(path_, ignored);
    fs::remove(fs::path(path_.string() + "-journal"), ignored);
  }
  forget();
  if (fd_ >= 0) ::close(fd_);
}

void TempFile::forget() {
  const std::lock_guard lock(own_temps_mutex);
  own_temps.erase(path_.string());
}

namespace {

// Removes `path` unless a process holds its lock; the lock is held while the
// name goes, so a copy that was just made and locked is never removed.
void remove_if_unheld(const fs::path& path, const fs::path& main) {
  if (is_own_temp(main)) return;
  const int fd = ::open(main.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // The copy is gone: what is left of it (a journal) is nobody's.
    if (errno == ENOENT && path != main) ::unlink(path.c_str());
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    struct stat held {
    }, named{};
    // Only the file this lock is on; a new one under the same name is not touched.
    if (::fstat(fd, &held) == 0 && ::stat(main.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      ::unlink(path.c_str());
    }
  }
  ::close(fd);
}

}  // namespace

void remove_stale_temps(const fs::path& folder, std::string_view prefix) {
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(folder, ec)) {
    const std::string name = item.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    std::string main = name;
    if (main.ends_with("-journal")) main.resize(main.size() - 8);
    remove_if_unheld(item.path(), folder / main);
  }
}

// The newest snapshot is the one written last. Its modification time is set
// from the program's clock in UTC, which never steps back when the local
// clock does, and is kept past the newest already in the folder, so the order
// only ever moves forward.
std::int64_t order_key(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

std::int64_t next_order_key(const fs::path& folder) {
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now().time_since_epoch());
  std::int64_t key = now.count();
  for (const auto& entry : list_backups(folder)) key = std::max(key, entry.order + 1);
  return key;
}

void set_order_key(int fd, std::int64_t key, const fs::path& path) {
  const struct timespec times[2] = {{key / 1'000'000'000, key % 1'000'000'000},
                                    {key / 1'000'000'000, key % 1'000'000'000}};
  if (::futimens(fd, times) != 0) throw_errno("cannot set the snapshot's time", path);
}

void copy_into(const fs::path& from, TempFile& out) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw_errno("cannot read backup", from);
  const fs::path& temp = out.path();
  {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw_errno("cannot read backup", from);
      }
      if (n == 0) break;
      write_all(out.fd(), buffer, static_cast<std::size_t>(n), temp);
    }
    if (::fsync(out.fd()) != 0) throw_errno("cannot flush", temp);
  }
}

// "file:" URI for a read-only open; every byte outside the unreserved set is
// percent-encoded so that '?', '#' or '%' in a folder name cannot change what
// is opened.
std::string file_uri(const fs::path& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : fs::absolute(path).string()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 0xF];
    }
  }
  return uri + "?mode=ro";
}

namespace {

// A read transaction on a connection that has none open. While it lasts no
// other connection can commit to the file (rollback-journal mode), so what is
// read from the file itself agrees with what the connection reads.
class ReadLock {
 public:
  explicit ReadLock(Db& db) : db_(db) {
    if (in_transaction(db)) {
      // A caller's transaction may hold rows not yet committed; one that
      // holds the write lock and has written nothing sees the file as it is.
      clean_ = holds_clean_write_lock(db);
      return;
    }
    db.exec("BEGIN");
    held_ = true;
    try {
      (void)db.execAndGet("SELECT count(*) FROM sqlite_master");
    } catch (...) {
      release();
      throw;
    }
  }
  ~ReadLock() { release(); }
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;
  bool held() const { return held_ || clean_; }

 private:
  void release() noexcept {
    if (!held_) return;
    held_ = false;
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
  bool held_ = false;
  bool clean_ = false;
};

// The fingerprint of the committed ledger under `lock`; nullopt when it
// cannot be told.
std::optional<std::string> state_under(const ReadLock& lock, Db& db) {
  if (!lock.held()) return std::nullopt;
  return ledger_fingerprint(db);
}

}  // namespace

// The fingerprint of the ledger as `db` sees it now.
std::optional<std::string> live_state(Db& db) {
  const ReadLock lock(db);
  return state_under(lock, db);
}

namespace {
// Copies the whole live database into a new file at `dest` through the online
// backup interface, inside one read transaction, so the image is consistent
// even mid-write; returns the fingerprint of the state copied.
std::optional<std::string> backup_into(Db& db, const fs::path& dest, const Progress& progress) {
  const ReadLock lock(db);
  auto state = state_under(lock, db);
  Db target(dest, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  sqlite3_backup* backup = sqlite3_backup_init(target.getHandle(), "main", db.getHandle(), "main");
  if (!backup) throw SQLite::Exception(target.getHandle(), sqlite3_errcode(target.getHandle()));
  // A copy that may be stopped goes in slices, so that stopping waits for one slice at most.
  const int pages = progress.cancel ? 1024 : -1;
  int step = SQLITE_OK;
  while (step == SQLITE_OK && !(progress.cancel && progress.cancel->load())) {
    step = sqlite3_backup_step(backup, pages);
  }
  const int finish = sqlite3_backup_finish(backup);
  progress.check();
  if (step != SQLITE_DONE) {
    throw SQLite::Exception(std::string("snapshot copy failed: ") + sqlite3_errstr(step), step);
  }
  if (finish != SQLITE_OK) throw SQLite::Exception(target.getHandle(), finish);
  return state;
}

}  // namespace

// True when the file opens read-only as a database and its integrity check is
// "ok"; a check asked to stop part-way ends at once.
bool verify_file(const fs::path& path, const std::atomic<bool>* cancel) noexcept {
  try {
    // An empty file is an empty database to SQLite, but never a snapshot of a
    // ledger: restoring it would silently wipe every record.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) == 0 || ec) return false;
    Db db(file_uri(path), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    if (cancel) {
      sqlite3_progress_handler(
          db.getHandle(), 1000,
          [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
          const_cast<std::atomic<bool>*>(cancel));
    }
    return integrity_check(db) == "ok";
  } catch (...) {
    return false;
  }
}

[[noreturn]] void throw_damaged(Db& db, const std::string& finding) {
  revoke_verified(db_file(db));
  throw LedgerDamaged("The ledger is damaged (" + finding +
                      "); restore a snapshot from the backups folder (nothing was changed)");
}

// Written and verified under a name no listing sees; only a sound copy is
// ever given a snapshot's name, so a killed or failed snapshot can never
// become the undo point.
VerifiedCopy verified_copy(Db& db, const fs::path& folder, const fs::path& would_be,
                           const Progress& progress) {
  paths::create_private_dirs(folder);
  VerifiedCopy copy;
  copy.file = std::make_unique<TempFile>(folder, std::string(SNAPSHOT_TEMP_PREFIX));
  progress.step("snapshot-copy");
  progress.check();
  try {
    copy.state = backup_into(db, copy.file->path(), progress);
  } catch (const std::exception& e) {
    if (is_damage(e)) throw_damaged(db, e.what());
    throw;
  }
  progress.step("snapshot-copied");
  progress.check();
  if (!verify_file(copy.file->path(), progress.cancel)) {
    progress.check();
    // A copy fails its check either because it was written badly or because
    // the ledger it copies is damaged; going ahead with a change on a
    // damaged ledger would build on what is broken.
    std::string live;
    try {
      live = integrity_check(db);
    } catch (const std::exception& e) {
      live = is_damage(e) ? std::string(e.what()) : "ok";
    }
    if (live != "ok") throw_damaged(db, live);
    throw Error("snapshot failed its integrity check: " + would_be.string());
  }
  return copy;
}

// "hearthbook-{stamp}-{label}"; throws on a label or stamp no listing would read back.
std::string snapshot_stem(const std::string& label, const std::optional<std::string>& stamp) {
  // Callers pass fixed labels; anything else would make a file that listing
  // and pruning could never see again.
  if (!valid_label(label))
    throw std::invalid_argument("snapshot label must be letters and hyphens: " + label);
  if (stamp && !valid_stamp(*stamp))
    throw std::invalid_argument("snapshot stamp must be YYYYMMDD-HHMMSS: " + *stamp);
  return std::string(PRODUCT_PREFIX) + (stamp ? *stamp : detail::_stamp()) + "-" + label;
}

// Gives a verified copy the snapshot name `stem` (the newest of all) and
// records what it copies.
fs::path publish(VerifiedCopy& copy, const fs::path& folder, const std::string& stem,
                 const Progress& progress) {
  TempFile& temp = *copy.file;
  set_order_key(temp.fd(), next_order_key(folder), temp.path());
  if (::fsync(temp.fd()) != 0) throw_errno("cannot flush", temp.path());
  progress.step("snapshot-verified");

  // A hard link claims the name exclusively, so a snapshot never lands on another.
  fs::path path;
  for (;;) {
    path = detail::_unique_path(folder, stem);
    if (::link(temp.path().c_str(), path.c_str()) == 0) break;
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != ENOTSUP && errno != EXDEV) throw_errno("cannot name snapshot", path);
    // A file system without hard links: rename onto a name that was free a moment ago.
    if (::rename(temp.path().c_str(), path.c_str()) != 0) throw_errno("cannot name snapshot", path);
    temp.keep();
    break;
  }
  progress.step("snapshot-named");
  // The temporary name goes with `temp`; the folder is synced so the new name is durable.
  ::unlink(temp.path().c_str());
  temp.keep();
  sync_folder(folder);
  if (copy.state) record_undo_point(folder, path, *copy.state);
  return path;
}

Taken snapshot_taken(Db& db, const fs::path& folder, const std::string& label,
                     const std::optional<std::string>& stamp) {
  const std::string stem = snapshot_stem(label, stamp);
  const Progress progress;
  VerifiedCopy copy = verified_copy(db, folder, folder / (stem + ".db"), progress);
  const auto state = copy.state;
  return {publish(copy, folder, stem, progress), state};
}

void prune_quietly(const fs::path& folder) noexcept {
  try {
    (void)prune(folder, BACKUP_KEEP);
  } catch (...) {
    // Pruning again after the next change is just as good.
  }
}

}  // namespace hb::ledger::snapfiles
