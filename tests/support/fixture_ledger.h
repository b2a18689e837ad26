#pragma once
// A small ledger for core and screen tests: the starter chart (assets and
// liabilities), a few payees, and the ids of everything by name. Rows are
// added by each test, so every test states the money it relies on.
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <string>

#include "ledger/error.h"
#include "support/temp_ledger.h"

namespace hb::test {

struct FixtureLedger : TempLedger {
  using TempLedger::TempLedger;  // FixtureLedger(false): no starter chart (its ids read 0)

  // Starter accounts.
  std::int64_t current = id_of("accounts", "Current Account");
  std::int64_t cash = id_of("accounts", "Cash in Hand");
  std::int64_t savings = id_of("accounts", "Savings Account");
  std::int64_t isa = id_of("accounts", "Cash ISA");
  std::int64_t card = id_of("accounts", "Credit Card");    // liability
  std::int64_t mortgage = id_of("accounts", "Mortgage");   // liability
  std::int64_t loan = id_of("accounts", "Personal Loan");  // liability
  // Starter categories.
  std::int64_t salary = id_of("categories", "Salary");
  std::int64_t groceries = id_of("categories", "Groceries");
  std::int64_t household = id_of("categories", "Household");
  std::int64_t utilities = id_of("categories", "Utilities");
  // Payees of the fixture's own.
  std::int64_t tesco = add_payee("Tesco");
  std::int64_t employer = add_payee("Acme Ltd");

  // The id of the row of `table` named `name` (exact); 0 when there is none.
  std::int64_t id_of(const std::string& table, const std::string& name) {
    // The table name comes from the test's own code, never from data.
    SQLite::Statement st(**this, "SELECT id FROM " + table + " WHERE name = ?");
    st.bind(1, name);
    return st.executeStep() ? st.getColumn(0).getInt64() : 0;
  }

  std::int64_t add_payee(const std::string& name) {
    SQLite::Statement st(**this, "INSERT INTO payees (name) VALUES (?)");
    st.bind(1, name);
    st.exec();
    return (*this)->getLastInsertRowid();
  }

  // A plain row written directly, bypassing the core's rules (for readers' tests).
  std::int64_t raw_row(std::int64_t account_id, const std::string& date, std::int64_t amount_pence,
                       const std::string& status = "normal") {
    SQLite::Statement st(
        **this, "INSERT INTO transactions (account_id, date, amount_pence, status) VALUES (?, ?, ?, ?)");
    st.bind(1, account_id);
    st.bind(2, date);
    st.bind(3, amount_pence);
    st.bind(4, status);
    st.exec();
    return (*this)->getLastInsertRowid();
  }

  std::int64_t count(const std::string& table) {
    return (*this)->execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
  }

  void set_opening(std::int64_t account_id, std::int64_t pence) {
    SQLite::Statement st(**this, "UPDATE accounts SET opening_balance_pence = ? WHERE id = ?");
    st.bind(1, pence);
    st.bind(2, account_id);
    st.exec();
  }
};

// The message of the hb::ledger::Error that f throws, or "<no error>".
template <class F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const ledger::Error& e) {
    return e.what();
  }
  return "<no error>";
}

}  // namespace hb::test
