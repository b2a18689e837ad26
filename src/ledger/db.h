#pragma once
// The ledger store: opening the file, bringing its schema up to date and
// checking its integrity. Every module of the core works on the one open
// SQLite::Database that start-up hands around.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hb::ledger {

using Db = SQLite::Database;

inline constexpr const char* DEFAULT_DB_NAME = "hearthbook.db";

// How long a change waits for another program using the ledger to finish.
inline constexpr int BUSY_TIMEOUT_MS = 5000;

// Opens (and with create, makes) the ledger file with foreign keys enforced.
// Throws std::runtime_error naming the path when create is false and the file
// does not exist.
[[nodiscard]] std::unique_ptr<Db> connect(const std::filesystem::path& path, bool create = true);

// What a database file holds, judged by its migration records before anything
// is written to it.
enum class LedgerKind {
  empty,    // no tables at all: a new ledger, made by migrate()
  ledger,   // a Hearthbook ledger this version knows
  newer,    // a ledger with changes this version does not know
  foreign,  // some other database
};
[[nodiscard]] LedgerKind ledger_kind(Db& db, const std::optional<std::filesystem::path>& dir = std::nullopt);

// Applies every pending migration in file-name order, each in its own
// transaction together with its schema_migrations row: the files compiled
// into the program, or those of `dir` when given. Returns the names applied.
// Refuses, writing nothing, a file written by a newer version or one that is
// not a ledger at all (Error naming the file).
std::vector<std::string> migrate(Db& db, const std::optional<std::filesystem::path>& dir = std::nullopt);

// "ok", or the first line the integrity check reports.
[[nodiscard]] std::string integrity_check(Db& db);
// The same for the structural check alone (no index-against-table cross
// check): a fifth of the full check's time.
[[nodiscard]] std::string quick_check(Db& db);

// One changing operation. On a connection with no open transaction it starts
// one and commit() makes it durable; inside a caller's transaction it joins
// it. Destroyed without commit(), it undoes everything done since it began.
class WriteScope {
 public:
  explicit WriteScope(Db& db);
  ~WriteScope();
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;
  void commit();

 private:
  Db& db_;
  bool outermost_ = false;
  bool done_ = false;
};

// Prepared statements kept for the length of one bulk write (a statement
// import) so that the writers it calls once per row prepare their SQL once,
// not once per row. While a cache is alive on a connection, prepare() hands
// out its statements; otherwise each prepare() makes a fresh one. Caches nest;
// the innermost one on the connection serves.
class StatementCache {
 public:
  explicit StatementCache(Db& db);
  ~StatementCache();
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

 private:
  friend class Prepared;
  [[nodiscard]] static StatementCache* for_connection(Db& db);
  struct Entry {
    std::unique_ptr<SQLite::Statement> statement;
    bool in_use = false;
  };
  Db& db_;
  std::unordered_map<std::string, Entry> entries_;
};

// A statement from prepare(): the cache's copy, reset and cleared for this
// use and handed back when this goes, or a fresh one of its own.
class Prepared {
 public:
  Prepared(Db& db, const char* sql);
  ~Prepared();
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  SQLite::Statement& operator*() { return *statement_; }
  SQLite::Statement* operator->() { return statement_; }

 private:
  std::unique_ptr<SQLite::Statement> owned_;
  StatementCache::Entry* entry_ = nullptr;
  SQLite::Statement* statement_ = nullptr;
};

// Small helpers for optional columns and parameters.
[[nodiscard]] std::optional<std::int64_t> opt_int(const SQLite::Column& column);
[[nodiscard]] std::optional<std::string> opt_text(const SQLite::Column& column);
void bind_opt(SQLite::Statement& st, int index, const std::optional<std::int64_t>& value);
void bind_opt(SQLite::Statement& st, int index, const std::optional<std::string>& value);
void bind_opt(SQLite::Statement& st, const char* name, const std::optional<std::int64_t>& value);
void bind_opt(SQLite::Statement& st, const char* name, const std::optional<std::string>& value);

// The integer in the first column of the first row of sql, with the id bound
// to its one parameter (a COUNT(*) of the rows that refer to something).
[[nodiscard]] std::int64_t int_for_id(Db& db, const char* sql, std::int64_t id);
// Runs sql with two ids bound (moving references from one record to
// another); returns the number of rows changed.
int exec_for_ids(Db& db, const char* sql, std::int64_t first, std::int64_t second);

// The words a user is shown for a failure that reached the edge of the
// program: the core's own refusals unchanged, SQLite's bare errors (a total
// beyond 64 bits, ...) put plainly, naming `file` where it matters.
[[nodiscard]] std::string user_message(const std::exception& failure, const std::filesystem::path& file = {});

// Named points in the writes that make a change durable (a commit, each step
// of a snapshot or a restore). The crash tests stop the program at one: with
// HEARTHBOOK_STOP_AT set to a step's name, or "name@N" for its N-th time, the
// process kills itself there with SIGKILL. Otherwise nothing happens.
void stop_point(std::string_view step);

namespace detail {
// In-process tests observe the points instead (null restores the default).
void _set_stop_hook(std::function<void(std::string_view)> hook);
}  // namespace detail

// True when the connection is inside an explicit transaction.
[[nodiscard]] bool in_transaction(Db& db);

}  // namespace hb::ledger
