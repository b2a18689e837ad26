#include "ledger/db.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "ledger/embedded.h"
#include "ledger/error.h"
#include "ledger/ledger_file.h"
#include "ledger/money.h"
#include "ledger/paths.h"

namespace hb::ledger {
namespace fs = std::filesystem;

std::unique_ptr<Db> connect(const fs::path& path, bool create) {
  if (!create && !fs::exists(path)) {
    throw std::runtime_error("no such ledger file: " + path.string());
  }
  if (create) {
    // A household's accounts are private: a new ledger is readable by its
    // owner only (SQLite gives its journal the same permissions).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  int flags = SQLite::OPEN_READWRITE | (create ? SQLite::OPEN_CREATE : 0);
  auto db = std::make_unique<Db>(path, flags);
  // Another program reading or writing the ledger is waited for a while
  // before the change is refused (and nothing is changed).
  db->setBusyTimeout(BUSY_TIMEOUT_MS);
  db->exec("PRAGMA foreign_keys = ON");
  return db;
}

namespace {

struct MigrationFile {
  std::string name;
  std::string sql;
};

// The "*.sql" files of a folder, or the set compiled into the program; sorted
// by name, the order they are applied in.
std::vector<MigrationFile> migration_files(const std::optional<fs::path>& folder, bool with_text) {
  std::vector<MigrationFile> files;
  if (!folder) {
    for (const auto& file : embedded_migrations()) {
      files.push_back({std::string(file.name), with_text ? std::string(file.data) : std::string()});
    }
  } else {
    std::error_code ec;
    if (!fs::is_directory(*folder, ec)) throw Error("no migrations directory: " + folder->string());
    for (const auto& entry : fs::directory_iterator(*folder)) {
      const std::string name = entry.path().filename().string();
      if (name.size() <= 4 || !name.ends_with(".sql")) continue;
      std::string sql;
      if (with_text) {
        std::ifstream in(entry.path(), std::ios::binary);
        if (!in) throw std::runtime_error("cannot read migration file: " + entry.path().string());
        std::stringstream buffer;
        buffer << in.rdbuf();
        sql = buffer.str();
      }
      files.push_back({name, std::move(sql)});
    }
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

std::vector<std::string> migration_names(const std::optional<fs::path>& folder) {
  std::vector<std::string> names;
  for (auto& file : migration_files(folder, false)) names.push_back(std::move(file.name));
  return names;
}

bool has_table(Db& db, const char* name) {
  SQLite::Statement q(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  q.bind(1, name);
  return q.executeStep();
}

}  // namespace

LedgerKind ledger_kind(Db& db, const std::optional<fs::path>& dir) {
  if (db.execAndGet("SELECT COUNT(*) FROM sqlite_master").getInt64() == 0) return LedgerKind::empty;
  if (!has_table(db, "schema_migrations")) return LedgerKind::foreign;
  const auto known = migration_names(dir);
  bool any = false;
  SQLite::Statement q(db, "SELECT version FROM schema_migrations");
  while (q.executeStep()) {
    any = true;
    if (!std::binary_search(known.begin(), known.end(), q.getColumn(0).getString())) return LedgerKind::newer;
  }
  for (const char* table : {"accounts", "transactions", "categories"}) {
    if (!has_table(db, table)) return LedgerKind::foreign;
  }
  return any ? LedgerKind::ledger : LedgerKind::foreign;
}

std::vector<std::string> migrate(Db& db, const std::optional<fs::path>& dir) {
  const std::vector<MigrationFile> files = migration_files(dir, true);
  // Judged before the first write: a newer version's ledger or another
  // program's database is left exactly as it was.
  const std::string file = db.getFilename();
  switch (ledger_kind(db, dir)) {
    case LedgerKind::newer:
      throw Error(file + " was written by a newer version of Hearthbook; open it with that version " +
                  "(nothing was changed)");
    case LedgerKind::foreign:
      throw Error(file + " is not a Hearthbook ledger; choose a ledger file (nothing was changed)");
    case LedgerKind::empty:
    case LedgerKind::ledger:
      break;
  }

  db.exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations (version TEXT PRIMARY KEY, applied_at TEXT NOT NULL "
      "DEFAULT (datetime('now')))");
  std::set<std::string> applied;
  {
    SQLite::Statement q(db, "SELECT version FROM schema_migrations");
    while (q.executeStep()) applied.insert(q.getColumn(0).getString());
  }

  std::vector<std::string> result;
  for (const auto& [name, sql] : files) {
    if (applied.contains(name)) continue;
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    db.exec(sql);
    SQLite::Statement record(db, "INSERT INTO schema_migrations (version) VALUES (?)");
    record.bind(1, name);
    record.exec();
    stop_point("migrate");
    tx.commit();
    result.push_back(name);
  }
  return result;
}

namespace {
std::string first_line_of(Db& db, const char* pragma) {
  SQLite::Statement q(db, pragma);
  if (!q.executeStep()) return "ok";
  std::string first = q.getColumn(0).getString();
  // The report opens with a heading that says nothing; the finding follows it.
  constexpr std::string_view HEADING = "*** in database main ***";
  if (first.starts_with(HEADING)) {
    first.erase(0, HEADING.size());
    while (!first.empty() && first.front() == '\n') first.erase(0, 1);
    if (first.empty() && q.executeStep()) first = q.getColumn(0).getString();
  }
  return first.substr(0, first.find('\n'));
}
}  // namespace

std::string integrity_check(Db& db) { return first_line_of(db, "PRAGMA integrity_check"); }

std::string quick_check(Db& db) { return first_line_of(db, "PRAGMA quick_check"); }

WriteScope::~WriteScope() {
  if (done_) return;
  try {
    if (outermost_) {
      db_.exec("ROLLBACK");
      return;
    }
    db_.exec("ROLLBACK TO hb_write");
    db_.exec("RELEASE hb_write");
  } catch (...) {
    // Nothing sensible to do in a destructor; the outer failure is reported.
  }
}

WriteScope::WriteScope(Db& db) : db_(db), outermost_(!in_transaction(db)) {
  if (outermost_) {
    // The write lock is taken now, waiting out another program's write (a
    // deferred start would get "busy" at once, without waiting).
    db_.exec("BEGIN IMMEDIATE");
    try {
      // Committing into a file another program has since replaced would lose the change.
      require_still_at_path(db_);
    } catch (...) {
      db_.exec("ROLLBACK");
      throw;
    }
  }
  db_.exec("SAVEPOINT hb_write");
}

void WriteScope::commit() {
  if (outermost_) stop_point("commit");
  db_.exec("RELEASE hb_write");
  if (outermost_) db_.exec("COMMIT");
  done_ = true;
  if (outermost_) stop_point("committed");
}

namespace {

std::function<void(std::string_view)>& stop_hook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

}  // namespace

void stop_point(std::string_view step) {
  if (const auto& hook = stop_hook()) {
    hook(step);
    return;
  }
  const char* wanted = std::getenv("HEARTHBOOK_STOP_AT");
  if (!wanted || !*wanted) return;
  std::string_view name = wanted;
  long nth = 1;
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    nth = std::strtol(wanted + at + 1, nullptr, 10);
    name = name.substr(0, at);
  }
  if (name != step) return;
  static long seen = 0;
  if (++seen == nth) ::raise(SIGKILL);
}

std::string user_message(const std::exception& failure, const fs::path& file) {
  const std::string what = failure.what();
  const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&failure);
  if (!sqlite) return what;
  const std::string name = file.empty() ? std::string("the ledger") : file.string();
  switch (sqlite->getErrorCode() & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "The ledger is in use by another program (" + name + "); close it and try again";
    case SQLITE_NOTADB:
      return name + " is not a Hearthbook ledger (" + what +
             "); choose the ledger file, or restore a snapshot from the backups folder";
    case SQLITE_CORRUPT:
      return name + " is damaged (" + what + "); restore a snapshot from the backups folder";
    case SQLITE_CANTOPEN:
      return "cannot open " + name + " (" + what +
             "); check that its folder exists and that you may read and write there";
    case SQLITE_READONLY:
      return name + " cannot be written (" + what + "); check that you may write to the file and its folder";
    case SQLITE_FULL:
      return "the disk holding " + name + " is full (" + what +
             "); make room and try again (nothing was changed)";
    default:
      break;
  }
  if (what == "integer overflow") return TOTAL_TOO_LARGE;
  return what;
}

namespace detail {
void _set_stop_hook(std::function<void(std::string_view)> hook) { stop_hook() = std::move(hook); }
}  // namespace detail

namespace {

// The live caches, innermost last. The program runs on one thread; tests may
// not, so each thread keeps its own.
thread_local std::vector<StatementCache*> live_caches;

}  // namespace

StatementCache::StatementCache(Db& db) : db_(db) { live_caches.push_back(this); }

StatementCache::~StatementCache() { std::erase(live_caches, this); }

StatementCache* StatementCache::for_connection(Db& db) {
  for (auto it = live_caches.rbegin(); it != live_caches.rend(); ++it) {
    if (&(*it)->db_ == &db) return *it;
  }
  return nullptr;
}

Prepared::Prepared(Db& db, const char* sql) {
  if (StatementCache* cache = StatementCache::for_connection(db)) {
    StatementCache::Entry& entry = cache->entries_[sql];
    // A statement still stepping for an outer caller is never handed out twice.
    if (!entry.in_use) {
      if (!entry.statement) entry.statement = std::make_unique<SQLite::Statement>(db, sql);
      entry.in_use = true;
      entry_ = &entry;
      statement_ = entry.statement.get();
      return;
    }
  }
  owned_ = std::make_unique<SQLite::Statement>(db, sql);
  statement_ = owned_.get();
}

Prepared::~Prepared() {
  if (!entry_) return;
  try {
    // Reset now, so a finished write leaves no statement open on the
    // connection, and clear the bindings so no value leaks into the next use.
    statement_->reset();
    statement_->clearBindings();
  } catch (...) {
    // A statement that cannot be reset is not kept for the next caller.
    entry_->statement.reset();
  }
  entry_->in_use = false;
}

std::optional<std::int64_t> opt_int(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return c.getInt64();
}

std::optional<std::string> opt_text(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return c.getString();
}

void bind_opt(SQLite::Statement& st, int index, const std::optional<std::int64_t>& v) {
  if (v)
    st.bind(index, *v);
  else
    st.bind(index);
}
void bind_opt(SQLite::Statement& st, int index, const std::optional<std::string>& v) {
  if (v)
    st.bind(index, *v);
  else
    st.bind(index);
}
void bind_opt(SQLite::Statement& st, const char* name, const std::optional<std::int64_t>& v) {
  if (v)
    st.bind(name, *v);
  else
    st.bind(name);
}
void bind_opt(SQLite::Statement& st, const char* name, const std::optional<std::string>& v) {
  if (v)
    st.bind(name, *v);
  else
    st.bind(name);
}

std::int64_t int_for_id(Db& db, const char* sql, std::int64_t id) {
  SQLite::Statement st(db, sql);
  st.bind(1, id);
  st.executeStep();
  return st.getColumn(0).getInt64();
}

int exec_for_ids(Db& db, const char* sql, std::int64_t first, std::int64_t second) {
  SQLite::Statement st(db, sql);
  st.bind(1, first);
  st.bind(2, second);
  return st.exec();
}

bool in_transaction(Db& db) { return sqlite3_get_autocommit(db.getHandle()) == 0; }

}  // namespace hb::ledger
