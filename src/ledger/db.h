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

// Small helpers for optional columns and parameters.
[[nodiscard]] std::optional<std::int64_t> opt_int(const SQLite::Column& column);
[[nodiscard]] std::optional<std::string> opt_text(const SQLite::Column& column);
void bind_opt(SQLite::Statement& st, int index, const std::optional<std::int64_t>& value);
void bind_opt(SQLite::Statement& st, int index, const std::optional<std::string>& value);
void bind_opt(SQLite::Statement& st, const char* name, const std::optional<std::int64_t>& value);
void bind_opt(SQLite::Statement& st, const char* name, const std::optional<std::string>& value);

// True when the connection is inside an explicit transaction.
[[nodiscard]] bool in_transaction(Db& db);

}  // namespace hb::ledger
