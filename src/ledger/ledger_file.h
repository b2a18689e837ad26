#pragma once
// The file a connection has open, as opposed to the file a path names now.
// Another program may replace the ledger by rename (a restore) while this one
// holds a connection, and POSIX locks belong to the process: closing any
// descriptor of the ledger drops every lock SQLite holds on it. So nothing
// here opens the ledger by path; it asks SQLite for the descriptor it holds.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ledger/db.h"

namespace hb::ledger {

// Device and inode of a file.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

// The file behind a connection's main database; empty for one in memory.
[[nodiscard]] std::filesystem::path db_file(Db& db);

// The descriptor SQLite reads the main database through; nullopt when it
// cannot be told (an in-memory database, a VFS other than the Unix one).
[[nodiscard]] std::optional<int> sqlite_descriptor(Db& db);

// The file the connection has open.
[[nodiscard]] std::optional<FileId> open_file_id(Db& db);

// Device and inode of what `path` names once links are followed (stat, no open).
[[nodiscard]] std::optional<FileId> path_file_id(const std::filesystem::path& path);

// True when the connection's path still names the file the connection has
// open; false once another program has put a different file in its place.
[[nodiscard]] bool still_at_path(Db& db);

// Throws Error "the ledger was replaced by another program; run the command
// again" when the connection's file is no longer the ledger.
void require_still_at_path(Db& db);

// What identifies the committed content of the file the connection has open:
// device and inode, size, modification time in nanoseconds, and the header's
// change counter and schema cookie, which every commit in rollback-journal
// mode moves. Read under a read transaction, it is the state that transaction
// sees. nullopt when it cannot be told, when the path no longer names that
// file, and in write-ahead-log mode (a commit there leaves the main file as
// it was).
[[nodiscard]] std::optional<std::string> ledger_fingerprint(Db& db);

// Records the state of the file the connection has open as sound, for
// OpenCheck::unless_verified. Best effort: a record that cannot be written
// only means a full check next time. Written through a private temporary file
// under a random name, never through a link.
void mark_verified(Db& db) noexcept;
// True when the record names exactly the state the connection sees.
[[nodiscard]] bool still_verified(Db& db);
// Removes the record: the file failed a check or SQLite found it damaged.
void revoke_verified(const std::filesystem::path& ledger) noexcept;
// True when the failure is SQLite finding the file damaged or not a database.
[[nodiscard]] bool is_damage(const std::exception& failure) noexcept;

// Why a file written on the user's behalf (an export) must not go to
// `target`: it is the ledger at `ledger` (through any link), its journal or
// log, or lies in its snapshot folder. nullopt when the target is free.
[[nodiscard]] std::optional<std::string> ledger_file_at(const std::filesystem::path& target,
                                                        const std::filesystem::path& ledger);

// Holds the ledger's write lock for a whole command, from before its undo
// point is copied to its commit, so that no other program's change falls
// between the two and every read that decides the change sees the file as
// it is written. Changes made inside join it. Destroyed without commit(),
// everything is rolled back.
class CommandTransaction {
 public:
  explicit CommandTransaction(Db& db);
  ~CommandTransaction();
  CommandTransaction(const CommandTransaction&) = delete;
  CommandTransaction& operator=(const CommandTransaction&) = delete;
  void commit();

 private:
  Db& db_;
  bool open_ = false;
};

// True while `db` holds a CommandTransaction's write lock and nothing has
// been written under it: the file on disk is then exactly what it reads.
[[nodiscard]] bool holds_clean_write_lock(Db& db);

}  // namespace hb::ledger
