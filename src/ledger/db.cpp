#include "ledger/db.h"

#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "build_config.h"
#include "ledger/error.h"
#include "ledger/paths.h"

namespace hb::ledger {
namespace fs = std::filesystem;

std::unique_ptr<Db> connect(const fs::path& path, bool create) {
  if (!create && !fs::exists(path)) {
    throw std::runtime_error("no such ledger file: " + path.string());
  }
  int flags = SQLite::OPEN_READWRITE | (create ? SQLite::OPEN_CREATE : 0);
  auto db = std::make_unique<Db>(path, flags);
  db->exec("PRAGMA foreign_keys = ON");
  return db;
}

fs::path migrations_dir() { return paths::resource_dir() / "migrations"; }

std::vector<std::string> migrate(Db& db, const std::optional<fs::path>& dir) {
  const fs::path folder = dir ? *dir : migrations_dir();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    throw Error("no migrations directory: " + folder.string());
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.ends_with(".sql")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());

  db.exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations (version TEXT PRIMARY KEY, applied_at TEXT NOT NULL "
      "DEFAULT (datetime('now')))");
  std::set<std::string> applied;
  {
    SQLite::Statement q(db, "SELECT version FROM schema_migrations");
    while (q.executeStep()) applied.insert(q.getColumn(0).getString());
  }

  std::vector<std::string> result;
  for (const auto& name : names) {
    if (applied.contains(name)) continue;
    std::ifstream in(folder / name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read migration file: " + (folder / name).string());
    std::stringstream buffer;
    buffer << in.rdbuf();
    SQLite::Transaction tx(db);
    db.exec(buffer.str());
    SQLite::Statement record(db, "INSERT INTO schema_migrations (version) VALUES (?)");
    record.bind(1, name);
    record.exec();
    tx.commit();
    result.push_back(name);
  }
  return result;
}

namespace {
std::string first_line_of(Db& db, const char* pragma) {
  SQLite::Statement q(db, pragma);
  if (!q.executeStep()) return "ok";
  const std::string first = q.getColumn(0).getString();
  return first.substr(0, first.find('\n'));
}
}  // namespace

std::string integrity_check(Db& db) { return first_line_of(db, "PRAGMA integrity_check"); }

std::string quick_check(Db& db) { return first_line_of(db, "PRAGMA quick_check"); }

WriteScope::WriteScope(Db& db) : db_(db) { db_.exec("SAVEPOINT hb_write"); }

WriteScope::~WriteScope() {
  if (done_) return;
  try {
    db_.exec("ROLLBACK TO hb_write");
    db_.exec("RELEASE hb_write");
  } catch (...) {
    // Nothing sensible to do in a destructor; the outer failure is reported.
  }
}

void WriteScope::commit() {
  db_.exec("RELEASE hb_write");
  done_ = true;
}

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
