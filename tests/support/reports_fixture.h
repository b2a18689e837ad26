/*
 * A gtest fixture built on a seeded TempLedger, with short helpers for the rows report tests read.
 * Members start in declaration order: the ledger first, then the db reference into it, then the
 * ids of four starter accounts found by name. Transactions go through ledger::add_transaction, so
 * the core's rules apply to them, while budgets are inserted as raw rows.
 */
#pragma once
// A seeded ledger with short ways to write the rows the report tests read.
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "support/temp_ledger.h"

namespace hb::test {

class ReportsLedger : public ::testing::Test {
 protected:
  TempLedger temp;
  // Refers into temp, so it must stay declared after temp.
  ledger::Db& db = *temp;
  const std::int64_t current = account("Current Account");
  const std::int64_t savings = account("Savings Account");
  const std::int64_t card = account("Credit Card");   // liability
  const std::int64_t mortgage = account("Mortgage");  // liability

  // Every small write commits on its own; these tests need no durability.
  ReportsLedger() { db.exec("PRAGMA synchronous = OFF"); }

  std::int64_t account(const std::string& name) { return ledger::get_account_id_by_name(db, name); }
  // value() throws std::bad_optional_access when no category has this name.
  std::int64_t category(const std::string& name) { return ledger::get_category_id_by_name(db, name).value(); }

  std::int64_t add(std::int64_t account_id, const std::string& date, Pence amount,
                   const std::string& category_name = "", const std::string& memo = "") {
    ledger::NewTransaction options;
    // An empty category name or memo leaves that option unset, so the row has no category or memo.
    if (!category_name.empty()) options.category_id = category(category_name);
    if (!memo.empty()) options.memo = memo;
    return ledger::add_transaction(db, account_id, date, amount, options);
  }

  std::int64_t add_split(std::int64_t account_id, const std::string& date, Pence amount,
                         const std::vector<std::pair<std::string, Pence>>& parts) {
    ledger::NewTransaction options;
    // Each pair is a category name and its part in pence; amount is still given for the whole
    // transaction.
    for (const auto& [name, pence] : parts) options.splits.push_back({category(name), pence});
    return ledger::add_transaction(db, account_id, date, amount, options);
  }

  void budget(const std::string& category_name, const std::string& period, Pence limit, bool annual = false) {
    // Resolves the name to an id, then writes the row through the id overload.
    budget(category(category_name), period, limit, annual);
  }
  void budget(std::int64_t category_id, const std::string& period, Pence limit, bool annual = false) {
    SQLite::Statement st(
        db, "INSERT INTO budgets (category_id, period, limit_pence, is_annual) VALUES (?, ?, ?, ?)");
    st.bind(1, category_id);
    st.bind(2, period);
    st.bind(3, limit);
    // is_annual is stored as 1 or 0.
    st.bind(4, annual ? 1 : 0);
    st.exec();
  }
};

}  // namespace hb::test
