#pragma once
// The file work behind snapshots, shared by backup.cpp, undo_point.cpp and
// snapshot_keeper.cpp: private temporary files, the verified copy of a
// connection's ledger, and giving a copy its snapshot name. Not part of the
// core's public interface.
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ledger/db.h"

namespace hb::ledger::snapfiles {

namespace fs = std::filesystem;

inline constexpr std::string_view PRODUCT_PREFIX = "hearthbook-";
inline constexpr std::string_view SUFFIX = ".db";
// Hidden names that never match a snapshot's.
inline constexpr std::string_view SNAPSHOT_TEMP_PREFIX = ".hearthbook-snapshot-";
inline constexpr std::string_view RESTORE_TEMP_INFIX = ".restore-";

[[nodiscard]] bool is_digit(char c);
[[nodiscard]] bool valid_label(std::string_view s);
[[nodiscard]] bool valid_stamp(std::string_view s);

[[noreturn]] void throw_errno(const std::string& what, const fs::path& path);

// Owns a POSIX file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int close();

 private:
  int fd_;
};

// Writes every byte or throws; honours the injected write budget of tests.
void write_all(int fd, const char* data, std::size_t size, const fs::path& path);
void set_write_budget(std::optional<std::size_t> bytes);

// Makes a rename in `folder` durable.
void sync_folder(const fs::path& folder);

// A temporary file made by this process under a random name, owner-only,
// held under an exclusive lock for as long as this object lives, so that a
// later clean-up can tell a copy still being written from one left by a
// killed process. Removed with the object unless kept.
class TempFile {
 public:
  TempFile(const fs::path& folder, const std::string& prefix);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  void forget();
  int fd_ = -1;
  fs::path path_;
  bool kept_ = false;
};

// Removes the files in `folder` whose names start with `prefix` (and their
// journals) unless a process still holds them.
void remove_stale_temps(const fs::path& folder, std::string_view prefix);

// The listing's order: when a snapshot was written, in nanoseconds.
[[nodiscard]] std::int64_t order_key(const struct stat& st);
[[nodiscard]] std::int64_t next_order_key(const fs::path& folder);
void set_order_key(int fd, std::int64_t key, const fs::path& path);

// Copies `from` byte for byte into `out`, on disk before it returns.
void copy_into(const fs::path& from, TempFile& out);

// "file:" URI for a read-only open of `path`.
[[nodiscard]] std::string file_uri(const fs::path& path);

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

// The fingerprint of the ledger as `db` sees it now (see ledger_fingerprint).
[[nodiscard]] std::optional<std::string> live_state(Db& db);

// True when the file opens read-only as a database and its integrity check is
// "ok"; a check asked to stop part-way ends at once.
[[nodiscard]] bool verify_file(const fs::path& path, const std::atomic<bool>* cancel) noexcept;

// A verified copy of the ledger under a hidden name, and the state of the
// ledger it holds when that could be told.
struct VerifiedCopy {
  std::unique_ptr<TempFile> file;
  std::optional<std::string> state;
};

// Written and verified under a name no listing sees. Throws LedgerDamaged
// when the copy is unsound because the live ledger is.
[[nodiscard]] VerifiedCopy verified_copy(Db& db, const fs::path& folder, const fs::path& would_be,
                                         const Progress& progress);

// "hearthbook-{stamp}-{label}"; throws on a label or stamp no listing would read back.
[[nodiscard]] std::string snapshot_stem(const std::string& label, const std::optional<std::string>& stamp);

// Gives a verified copy the snapshot name `stem` (the newest of all) and
// records what it copies.
fs::path publish(VerifiedCopy& copy, const fs::path& folder, const std::string& stem,
                 const Progress& progress);

void prune_quietly(const fs::path& folder) noexcept;

// A new verified snapshot and the state of the ledger it copies.
struct Taken {
  fs::path path;
  std::optional<std::string> state;
};
[[nodiscard]] Taken snapshot_taken(Db& db, const fs::path& folder, const std::string& label,
                                   const std::optional<std::string>& stamp = std::nullopt);

// The record of what each snapshot copies (undo_point.cpp).
void record_undo_point(const fs::path& folder, const fs::path& snapshot, const std::string& state) noexcept;
[[nodiscard]] bool undo_point_is(const fs::path& folder, const std::string& state);

}  // namespace hb::ledger::snapfiles
