#pragma once
// The ledger store: opening the file, bringing its schema up to date and
// checking its integrity. Every module of the core works on the one open
// SQLite::Database that start-up hands around.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace hb::ledger {

using Db = SQLite::Database;

inline constexpr const char* DEFAULT_DB_NAME = "hearthbook.db";

// Opens (and with create, makes) the ledger file with foreign keys enforced.
// Throws std::runtime_error naming the path when create is false and the file
// does not exist.
[[nodiscard]] std::unique_ptr<Db> connect(const std::filesystem::path& path, bool create = true);

[[nodiscard]] std::filesystem::path migrations_dir();

// Applies every pending "*.sql" file in name order, each in its own
// transaction together with its schema_migrations row. Returns the names applied.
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

// True when the connection is inside an explicit transaction.
[[nodiscard]] bool in_transaction(Db& db);

}  // namespace hb::ledger
