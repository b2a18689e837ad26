/*
 * Writes rows straight into a test ledger with plain SQL, skipping the core's rules, for modules
 * that only read or repoint them, and looks up ids by exact name. Every insert helper returns the
 * new row's id through getLastInsertRowid. Transactions and schedules attach to the account with
 * the lowest id, so the account they land on depends on which account was created first.
 */
#pragma once
// Rows written straight into a test ledger, for tests of modules that only
// read or repoint them (transactions, split parts, schedules, import rules).
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "ledger/db.h"
#include "ledger/error.h"

namespace hb::test {

// The message of the ledger error `f` throws, or "<no error>".
template <typename F>
std::string error_of(F&& f) {
  // Only ledger::Error is caught; any other exception passes out of error_of to the test.
  try {
    f();
  } catch (const ledger::Error& e) {
    return e.what();
  }
  return "<no error>";
}

// Returns the first column of the first row as an integer, as for a COUNT or SUM query.
inline std::int64_t scalar(ledger::Db& db, const std::string& sql) { return db.execAndGet(sql).getInt64(); }

inline std::int64_t id_of(ledger::Db& db, const std::string& table, const std::string& name) {
  // The table name is pasted into the SQL text; only the name is bound.
  SQLite::Statement st(db, "SELECT id FROM " + table + " WHERE name = ?");
  st.bind(1, name);
  // A missing name throws here instead of returning 0, so a misspelt starter name fails the test
  // at the lookup.
  if (!st.executeStep()) throw std::runtime_error("no " + table + " row named " + name);
  return st.getColumn(0).getInt64();
}

inline std::int64_t category_id(ledger::Db& db, const std::string& name) {
  return id_of(db, "categories", name);
}
inline std::int64_t account_id(ledger::Db& db, const std::string& name) {
  return id_of(db, "accounts", name);
}

// The defaults give a normal row on 2026-03-01 for 1000 pence out (£10.00), with no payee and no
// category.
struct RawTx {
  std::optional<std::int64_t> payee_id = std::nullopt;
  std::optional<std::int64_t> category_id = std::nullopt;
  std::string status = "normal";
  std::string date = "2026-03-01";
  std::int64_t amount_pence = -1000;
};

inline std::int64_t insert_tx(ledger::Db& db, const RawTx& tx = {}) {
  SQLite::Statement st(
      db,
      "INSERT INTO transactions (account_id, date, amount_pence, payee_id, category_id, status) "
      "VALUES ((SELECT MIN(id) FROM accounts), ?, ?, ?, ?, ?)");
  st.bind(1, tx.date);
  st.bind(2, tx.amount_pence);
  // The optional payee and category ids are handed to ledger::bind_opt instead of being bound
  // directly.
  ledger::bind_opt(st, 3, tx.payee_id);
  ledger::bind_opt(st, 4, tx.category_id);
  st.bind(5, tx.status);
  st.exec();
  return db.getLastInsertRowid();
}

inline std::int64_t insert_split(ledger::Db& db, std::int64_t tx_id, std::int64_t category_id) {
  SQLite::Statement st(
      db, "INSERT INTO tx_splits (transaction_id, category_id, amount_pence) VALUES (?, ?, -500)");
  st.bind(1, tx_id);
  st.bind(2, category_id);
  st.exec();
  return db.getLastInsertRowid();
}

inline std::int64_t insert_schedule(ledger::Db& db, std::optional<std::int64_t> payee_id,
                                    std::optional<std::int64_t> category_id) {
  SQLite::Statement st(
      db,
      "INSERT INTO schedules (frequency, next_date, from_account_id, amount_pence, payee_id, "
      "category_id) VALUES ('monthly', '2026-04-01', (SELECT MIN(id) FROM accounts), -2500, ?, ?)");
  ledger::bind_opt(st, 1, payee_id);
  ledger::bind_opt(st, 2, category_id);
  st.exec();
  return db.getLastInsertRowid();
}

inline std::int64_t insert_rule(ledger::Db& db, std::optional<std::int64_t> payee_id,
                                std::optional<std::int64_t> category_id) {
  SQLite::Statement st(db,
                       "INSERT INTO import_rules (match_field, match_text, payee_id, category_id) "
                       "VALUES ('memo', 'TESCO', ?, ?)");
  ledger::bind_opt(st, 1, payee_id);
  ledger::bind_opt(st, 2, category_id);
  st.exec();
  return db.getLastInsertRowid();
}

}  // namespace hb::test
