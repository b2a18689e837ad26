/*
 * Compares a statement's closing balance with the ledger's and can shift an account's opening
 * balance so the two meet. balance_check pairs the two figures from a Preview, and
 * balance_sentence words the gap between them for the user. ledger_balance_on sums an account's
 * stored rows up to a day, and agree_opening_balance adds the gap to the opening balance. Every
 * figure here is in statement sign, plus for money in, and is turned to or from a liability's debt
 * frame where it meets stored data.
 */
#include "ledger/import_balance.h"

#include <SQLiteCpp/Statement.h>

#include <array>

#include "ledger/accounts.h"
#include "ledger/dates.h"
#include "ledger/error.h"

namespace hb::ledger {
namespace {

std::string day_month_year(const std::string& iso) {
  static constexpr std::array<const char*, 12> MONTHS{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto d = dates::parse_iso(iso);
  // A date that does not parse is returned as given; otherwise "2025-01-05" becomes "5 Jan 2025",
  // with no leading zero on the day.
  if (!d) return iso;
  return std::to_string(d->day) + " " + MONTHS[static_cast<std::size_t>(d->month - 1)] + " " +
         std::to_string(d->year);
}

bool is_liability(Db& db, std::int64_t account_id) {
  SQLite::Statement st(db, "SELECT is_liability FROM accounts WHERE id = ?");
  st.bind(1, account_id);
  if (!st.executeStep()) throw Error("no account with id " + std::to_string(account_id));
  return st.getColumn(0).getInt() != 0;
}

}  // namespace

std::optional<BalanceCheck> balance_check(const Preview& preview) {
  if (!preview.facts.bank_balance || !preview.ledger_balance_after) return std::nullopt;
  return BalanceCheck{*preview.facts.bank_balance, *preview.ledger_balance_after,
                      preview.facts.bank_balance_date};
}

std::string balance_sentence(const BalanceCheck& check) {
  std::string text = "The bank says " + pence_to_str(check.bank);
  if (!check.date.empty()) text += " after " + day_month_year(check.date);
  text += "; your ledger will say ";
  if (check.apart() == 0) return text + "the same.";
  // The gap is shown unsigned: a bank figure of £100.00 and a ledger figure of £120.00 give apart
  // −£20.00, written as "£20.00 apart".
  const Pence apart = check.apart() < 0 ? neg_pence(check.apart()) : check.apart();
  return text + pence_to_str(check.ledger) + " — " + pence_to_str(apart) + " apart.";
}

Pence ledger_balance_on(Db& db, std::int64_t account_id, const std::string& date) {
  SQLite::Statement st(db, "SELECT opening_balance_pence, is_liability FROM accounts WHERE id = ?");
  st.bind(1, account_id);
  // An unknown account has a balance of 0 rather than an error.
  if (!st.executeStep()) return 0;
  Pence stored = st.getColumn("opening_balance_pence").getInt64();
  // Summed here, with overflow checks, rather than by SQLite's SUM.
  SQLite::Statement rows(db,
                         "SELECT amount_pence FROM transactions WHERE account_id = ? AND status <> 'void' "
                         "AND (? = '' OR date <= ?)");
  // With an empty date the "? = ''" test is true, so every non-void row counts; otherwise dates
  // are compared as text.
  rows.bind(1, account_id);
  rows.bind(2, date);
  rows.bind(3, date);
  while (rows.executeStep()) stored = add_pence(stored, rows.getColumn(0).getInt64());
  // Stored liability amounts are debts, so the sign flips at the end: a card with stored rows
  // totalling 6230 pence owed returns −6230.
  return st.getColumn("is_liability").getInt() != 0 ? neg_pence(stored) : stored;
}

void agree_opening_balance(Db& db, std::int64_t account_id, const BalanceCheck& check) {
  const bool liability = is_liability(db, account_id);
  SQLite::Statement st(db, "SELECT opening_balance_pence FROM accounts WHERE id = ?");
  st.bind(1, account_id);
  if (!st.executeStep()) throw Error("no account with id " + std::to_string(account_id));
  const Pence opening = st.getColumn(0).getInt64();
  // The difference is in the statement's sign; a liability's opening balance is in the debt frame.
  const Pence move = liability ? neg_pence(check.apart()) : check.apart();
  const Pence moved = add_pence(opening, move);
  check_amount(moved);
  edit_account(db, account_id, {.opening_pence = moved});
}

}  // namespace hb::ledger
