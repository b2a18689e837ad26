#include "ledger/backup.h"

#include <SQLiteCpp/Exception.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>
#include <tuple>

#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/open_ledger.h"
#include "ledger/paths.h"

namespace hb::ledger {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view PRODUCT_PREFIX = "hearthbook-";
constexpr std::string_view SUFFIX = ".db";
// Hidden names that never match a snapshot's.
constexpr std::string_view SNAPSHOT_TEMP_PREFIX = ".hearthbook-snapshot-";
constexpr std::string_view RESTORE_TEMP_INFIX = ".restore-";
// Which snapshot is the undo point and the ledger state it copies.
constexpr std::string_view UNDO_RECORD = ".hearthbook-undo-point";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_label_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'; }

bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }
bool valid_label(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_label_char); }
bool valid_stamp(std::string_view s) {
  return s.size() == 15 && all_digits(s.substr(0, 8)) && s[8] == '-' && all_digits(s.substr(9, 6));
}

[[noreturn]] void throw_errno(const std::string& what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// Owns a POSIX file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int close() {
    if (fd_ < 0) return 0;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Bytes left before an injected write failure (tests only); negative: none.
long long write_budget = -1;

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

// A temporary file made by this process, owner-only, held under an exclusive
// lock for as long as this object lives, so that a later clean-up can tell a
// copy still being written from one left by a killed process. Removed with
// the object unless kept.
class TempFile {
 public:
  TempFile(const fs::path& folder, const std::string& prefix) {
    std::string pattern = (folder / (prefix + "XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    path_ = pattern;
    if (fd_ < 0) throw_errno("cannot create temporary file", path_);
    ::flock(fd_, LOCK_EX);
  }
  ~TempFile() {
    if (!kept_) {
      std::error_code ignored;
      fs::remove(path_, ignored);
      fs::remove(fs::path(path_.string() + "-journal"), ignored);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  int fd_ = -1;
  fs::path path_;
  bool kept_ = false;
};

// True while another process (or this one) holds the file's lock.
bool locked_elsewhere(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return busy;
}

// Removes the files in `folder` whose names start with `prefix` (and their
// journals) unless their writer is still at work.
void remove_stale_temps(const fs::path& folder, std::string_view prefix) {
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(folder, ec)) {
    const std::string name = item.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    std::string main = name;
    if (main.ends_with("-journal")) main.resize(main.size() - 8);
    if (locked_elsewhere(folder / main)) continue;
    std::error_code ignored;
    fs::remove(item.path(), ignored);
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

// Copies `from` byte for byte into a new temporary file in `folder`, on disk
// before it returns.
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

// Thrown inside a copy that was asked to stop.
struct Cancelled : std::runtime_error {
  Cancelled() : std::runtime_error("snapshot cancelled") {}
};

// What a copy reports as it goes, and whether it has been asked to stop.
struct Progress {
  std::function<void(std::string_view)> step = stop_point;
  const std::atomic<bool>* cancel = nullptr;
  void check() const {
    if (cancel && cancel->load()) throw Cancelled();
  }
};

// The file behind a connection's main database; empty for one in memory.
fs::path db_file(Db& db) {
  const char* name = sqlite3_db_filename(db.getHandle(), "main");
  return name ? fs::path(name) : fs::path();
}

// A read transaction on a connection that has none open. While it lasts no
// other connection can commit to the file (rollback-journal mode), so what is
// read from the file itself agrees with what the connection reads.
class ReadLock {
 public:
  explicit ReadLock(Db& db) : db_(db) {
    if (in_transaction(db)) return;  // a caller's transaction may hold rows not yet committed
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
  bool held() const { return held_; }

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
};

// The fingerprint of the committed ledger under `lock`; nullopt when it
// cannot be told.
std::optional<std::string> state_under(const ReadLock& lock, const fs::path& file) {
  if (!lock.held() || file.empty()) return std::nullopt;
  return ledger_fingerprint(file);
}

// The fingerprint of the ledger as `db` sees it now.
std::optional<std::string> live_state(Db& db) {
  const ReadLock lock(db);
  return state_under(lock, db_file(db));
}

// Copies the whole live database into a new file at `dest` through the online
// backup interface, inside one read transaction, so the image is consistent
// even mid-write; returns the fingerprint of the state copied.
std::optional<std::string> backup_into(Db& db, const fs::path& dest, const Progress& progress) {
  const ReadLock lock(db);
  auto state = state_under(lock, db_file(db));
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

// A verified copy of the ledger under a hidden name, and the state of the
// ledger it holds when that could be told.
struct VerifiedCopy {
  std::unique_ptr<TempFile> file;
  std::optional<std::string> state;
};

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
  copy.state = backup_into(db, copy.file->path(), progress);
  progress.step("snapshot-copied");
  progress.check();
  if (!verify_file(copy.file->path(), progress.cancel)) {
    progress.check();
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

// Inode, size and modification time: a snapshot file changed or replaced
// since it was recorded no longer answers to its record.
std::string file_identity(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " + std::to_string(order_key(st));
}

// Records `snapshot` as a copy of the ledger in `state`. Best effort: without
// the record the next change takes a copy of its own.
void record_undo_point(const fs::path& folder, const fs::path& snapshot, const std::string& state) noexcept {
  try {
    TempFile part(folder, std::string(SNAPSHOT_TEMP_PREFIX));
    const std::string text =
        snapshot.filename().string() + "\n" + file_identity(snapshot) + "\n" + state + "\n";
    if (::write(part.fd(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
    if (::rename(part.path().c_str(), (folder / UNDO_RECORD).c_str()) == 0) part.keep();
  } catch (...) {
  }
}

// True when the undo point (the newest snapshot that is not a "pre-restore"
// one) is, unchanged, the copy recorded of the ledger in `state`.
bool undo_point_is(const fs::path& folder, const std::string& state) {
  std::ifstream in(folder / UNDO_RECORD);
  std::string name, identity, recorded;
  if (!std::getline(in, name) || !std::getline(in, identity) || !std::getline(in, recorded)) return false;
  if (recorded != state) return false;
  const auto newest = newest_snapshot(folder);
  return newest && newest->filename() == name && file_identity(*newest) == identity;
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

void prune_quietly(const fs::path& folder) noexcept {
  try {
    (void)prune(folder, BACKUP_KEEP);
  } catch (...) {
    // Pruning again after the next change is just as good.
  }
}

}  // namespace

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

fs::path snapshot(Db& db, const fs::path& folder, const std::string& label,
                  const std::optional<std::string>& stamp) {
  const std::string stem = snapshot_stem(label, stamp);
  const Progress progress;
  VerifiedCopy copy = verified_copy(db, folder, folder / (stem + ".db"), progress);
  return publish(copy, folder, stem, progress);
}

fs::path pre_action_snapshot(Db& db, const fs::path& folder) { return snapshot(db, folder, "pre-action"); }

std::optional<std::string> try_pre_action_snapshot(Db& db, const fs::path& folder) {
  std::optional<std::string> failure;
  try {
    // The undo point may already be a copy of the ledger exactly as it is.
    const auto state = live_state(db);
    if (!state || !undo_point_is(folder, *state)) (void)pre_action_snapshot(db, folder);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  prune_quietly(folder);
  return failure;
}

struct SnapshotKeeper::Standby {
  std::thread worker;
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{false};
  // The ledger's state when it was started: a failed standby is not tried
  // again until the ledger changes.
  std::optional<std::string> started_for;
  // Written by the worker, read once it has finished.
  VerifiedCopy copy;
  bool ok = false;

  ~Standby() {
    cancel = true;
    if (worker.joinable()) worker.join();
  }
};

SnapshotKeeper::SnapshotKeeper(fs::path folder) : folder_(std::move(folder)) {}

SnapshotKeeper::~SnapshotKeeper() { cancel(); }

bool SnapshotKeeper::standby_running() const { return standby_ && !standby_->finished.load(); }

bool SnapshotKeeper::standby_ready() const { return standby_ && standby_->finished.load() && standby_->ok; }

void SnapshotKeeper::wait() noexcept {
  if (standby_ && standby_->worker.joinable()) standby_->worker.join();
}

void SnapshotKeeper::cancel() noexcept { standby_.reset(); }

void SnapshotKeeper::prepare(Db& db) noexcept {
  try {
    // One being made is of the ledger since the last change: every change waits for it first.
    if (standby_running()) return;
    const auto state = live_state(db);
    if (!state) {
      standby_.reset();
      return;
    }
    if (standby_ && standby_->started_for == state && (!standby_->ok || standby_->copy.state == state))
      return;
    standby_.reset();
    if (undo_point_is(folder_, *state)) return;

    auto standby = std::make_unique<Standby>();
    standby->started_for = state;
    Standby* s = standby.get();
    s->worker = std::thread([s, ledger = db_file(db), folder = folder_, hook = hook_] {
      try {
        Progress progress{hook ? hook : [](std::string_view) {}, &s->cancel};
        Db source(ledger, SQLite::OPEN_READWRITE);
        source.setBusyTimeout(BUSY_TIMEOUT_MS);
        s->copy = verified_copy(source, folder, folder / "standby", progress);
        s->ok = s->copy.state.has_value();
      } catch (...) {
        s->copy = {};
        s->ok = false;
      }
      s->finished = true;
    });
    standby_ = std::move(standby);
  } catch (...) {
    // Without a standby the next change takes its own copy.
  }
}

std::optional<std::string> SnapshotKeeper::pre_action(Db& db) {
  // A standby still being made is of the ledger as it is unless another
  // program changed it since: waiting for it is quicker than a second copy.
  wait();
  try {
    if (standby_ready() && live_state(db) == standby_->copy.state) {
      (void)publish(standby_->copy, folder_, snapshot_stem("pre-action", std::nullopt), Progress{});
      standby_.reset();
      prune_quietly(folder_);
      return std::nullopt;
    }
  } catch (...) {
    // Naming it failed: a copy of its own is tried below.
  }
  standby_.reset();
  return try_pre_action_snapshot(db, folder_);
}

fs::path SnapshotKeeper::take(Db& db, const std::string& label) {
  const std::string stem = snapshot_stem(label, std::nullopt);
  wait();
  try {
    if (standby_ready() && live_state(db) == standby_->copy.state) {
      const fs::path path = publish(standby_->copy, folder_, stem, Progress{});
      standby_.reset();
      return path;
    }
  } catch (...) {
  }
  standby_.reset();
  return snapshot(db, folder_, label);
}

std::string snapshot_failure_note(const std::string& reason) {
  return "No snapshot could be taken before this change: " + reason + "; Undo will go back further";
}

std::optional<fs::path> auto_backup(Db& db, const fs::path& folder, bool force) {
  if (!force && has_backup_today(folder)) return std::nullopt;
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
    entries.push_back({item.path(), name, parsed->stamp, parsed->label, parsed->seq,
                       detail::_parse_stamp(parsed->stamp), static_cast<std::uintmax_t>(st.st_size),
                       order_key(st)});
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
  for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < entries.size(); ++i) {
    std::error_code ec;
    if (fs::remove(entries[i].path, ec) && !ec) ++deleted;
  }
  return deleted;
}

fs::path restore(const fs::path& backup_path, const fs::path& live_path) {
  std::error_code ec;
  if (!fs::exists(backup_path, ec)) throw Error("no such backup: " + backup_path.string());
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
  paths::create_private_dirs(folder);

  if (fs::exists(target, ec)) {
    // Opening the old ledger rolls back a journal left by a change killed
    // mid-commit, so that journal can never meet the restored file. A sound
    // old ledger is kept as a "pre-restore" snapshot first: a mistaken
    // restore can itself be put right. A damaged one cannot be snapshot, and
    // replacing it is what the restore is for.
    std::unique_ptr<Db> old;
    try {
      old = std::make_unique<Db>(target, SQLite::OPEN_READWRITE);
      if (integrity_check(*old) != "ok" || ledger_kind(*old) != LedgerKind::ledger) old.reset();
    } catch (const std::exception&) {
      old.reset();
    }
    if (old) {
      try {
        (void)snapshot(*old, backup_dir(live_path.parent_path()), std::string(PRE_RESTORE_LABEL));
      } catch (const std::exception& e) {
        throw Error(std::string("no snapshot of the ledger could be taken before the restore, so nothing was "
                                "changed: ") +
                    e.what());
      }
    }
  }
  stop_point("restore-checked");

  // Written beside the live file and renamed over it, so the live ledger is
  // at every instant either the old file or the complete new one.
  TempFile temp(folder, target.filename().string() + std::string(RESTORE_TEMP_INFIX));
  copy_into(backup_path, temp);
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

void _set_write_budget(std::optional<std::size_t> bytes) {
  write_budget = bytes ? static_cast<long long>(*bytes) : -1;
}

}  // namespace detail

}  // namespace hb::ledger
