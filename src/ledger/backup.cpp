#include "ledger/backup.h"

#include <SQLiteCpp/Exception.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <tuple>

#include "ledger/clock.h"
#include "ledger/error.h"

namespace hb::ledger {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view PRODUCT_PREFIX = "hearthbook-";
constexpr std::string_view SUFFIX = ".db";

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

void write_all(int fd, const char* data, std::size_t size, const fs::path& path) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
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

// Copies `from` byte for byte into a new temporary file in `folder`, on disk
// before it returns. Returns the temporary file's path.
fs::path copy_to_temp(const fs::path& from, const fs::path& folder, const std::string& base, mode_t mode) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw_errno("cannot read backup", from);
  std::string pattern = (folder / (base + ".restore-XXXXXX")).string();
  Fd out(::mkstemp(pattern.data()));
  const fs::path temp = pattern;
  if (out.get() < 0) throw_errno("cannot create temporary file", temp);
  try {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw_errno("cannot read backup", from);
      }
      if (n == 0) break;
      write_all(out.get(), buffer, static_cast<std::size_t>(n), temp);
    }
    if (::fchmod(out.get(), mode) != 0) throw_errno("cannot set permissions", temp);
    if (::fsync(out.get()) != 0) throw_errno("cannot flush", temp);
    if (out.close() != 0) throw_errno("cannot close", temp);
  } catch (...) {
    out.close();
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw;
  }
  return temp;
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

// Copies the whole live database into a new file at `dest` in one pass of the
// online backup interface, so the image is consistent even mid-write.
void backup_into(Db& db, const fs::path& dest) {
  Db target(dest, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  sqlite3_backup* backup = sqlite3_backup_init(target.getHandle(), "main", db.getHandle(), "main");
  if (!backup) throw SQLite::Exception(target.getHandle(), sqlite3_errcode(target.getHandle()));
  const int step = sqlite3_backup_step(backup, -1);
  const int finish = sqlite3_backup_finish(backup);
  if (step != SQLITE_DONE) {
    throw SQLite::Exception(std::string("snapshot copy failed: ") + sqlite3_errstr(step), step);
  }
  if (finish != SQLITE_OK) throw SQLite::Exception(target.getHandle(), finish);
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

bool _verify(const fs::path& path) noexcept {
  try {
    // An empty file is an empty database to SQLite, but never a snapshot of a
    // ledger: restoring it would silently wipe every record.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) == 0 || ec) return false;
    Db db(file_uri(path), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    return integrity_check(db) == "ok";
  } catch (...) {
    return false;
  }
}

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
  fs::create_directories(dir);
  return dir;
}

fs::path snapshot(Db& db, const fs::path& folder, const std::string& label,
                  const std::optional<std::string>& stamp) {
  // Callers pass fixed labels; anything else would make a file that listing
  // and pruning could never see again.
  if (!valid_label(label))
    throw std::invalid_argument("snapshot label must be letters and hyphens: " + label);
  if (stamp && !valid_stamp(*stamp))
    throw std::invalid_argument("snapshot stamp must be YYYYMMDD-HHMMSS: " + *stamp);
  fs::create_directories(folder);
  const std::string stem = std::string(PRODUCT_PREFIX) + (stamp ? *stamp : detail::_stamp()) + "-" + label;

  // Claim the name exclusively so that a snapshot can never land on another.
  fs::path path;
  for (;;) {
    path = detail::_unique_path(folder, stem);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    if (errno != EEXIST) throw_errno("cannot create snapshot", path);
  }
  try {
    backup_into(db, path);
  } catch (...) {
    // A half-written copy must not become the undo point.
    std::error_code ignored;
    fs::remove(path, ignored);
    throw;
  }
  if (!detail::_verify(path)) throw Error("snapshot failed its integrity check: " + path.string());
  return path;
}

fs::path pre_action_snapshot(Db& db, const fs::path& folder) { return snapshot(db, folder, "pre-action"); }

std::optional<fs::path> auto_backup(Db& db, const fs::path& folder, bool force) {
  if (!force && has_backup_today(folder)) return std::nullopt;
  return snapshot(db, folder, "auto");
}

std::vector<BackupEntry> list_backups(const fs::path& folder) {
  std::vector<BackupEntry> entries;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return entries;
  for (const auto& item : fs::directory_iterator(folder, ec)) {
    const std::string name = item.path().filename().string();
    const auto parsed = detail::_parse_name(name);
    if (!parsed) continue;
    std::error_code size_ec;
    if (!item.is_regular_file(size_ec)) continue;
    const auto size = item.file_size(size_ec);
    entries.push_back({item.path(), name, parsed->stamp, parsed->label, parsed->seq,
                       detail::_parse_stamp(parsed->stamp), size_ec ? 0 : size});
  }
  // Newest stamp first, highest sequence first within a stamp; the name only
  // breaks ties between labels so that the order is always the same.
  std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
    return std::tie(a.stamp, a.seq, a.name) > std::tie(b.stamp, b.seq, b.name);
  });
  return entries;
}

std::optional<fs::path> newest_snapshot(const fs::path& folder) {
  const auto entries = list_backups(folder);
  if (entries.empty()) return std::nullopt;
  return entries.front().path;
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
  const fs::path folder = live_path.has_parent_path() ? live_path.parent_path() : fs::path(".");
  fs::create_directories(folder);

  // The restored ledger keeps the live file's permissions.
  mode_t mode = 0600;
  struct stat live_stat {};
  if (::stat(live_path.c_str(), &live_stat) == 0) mode = live_stat.st_mode & 07777;

  // Written beside the live file and renamed over it, so the live ledger is
  // at every instant either the old file or the complete new one.
  const fs::path temp = copy_to_temp(backup_path, folder, live_path.filename().string(), mode);
  if (::rename(temp.c_str(), live_path.c_str()) != 0) {
    const int saved = errno;
    fs::remove(temp, ec);
    errno = saved;
    throw_errno("cannot replace the ledger", live_path);
  }
  sync_folder(folder);

  // A stale journal or write-ahead log of the old ledger must never be
  // replayed into the restored one.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    fs::remove(fs::path(live_path.string() + suffix), ec);
  }
  return live_path;
}

}  // namespace hb::ledger
