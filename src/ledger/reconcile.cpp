/*
 * Works out an account's balances from its stored opening balance plus the sum of its normal
 * transactions, either all of them or only the cleared ones. Also sets or clears the cleared flag
 * on a list of ids, and lists the rows not yet cleared. Each function runs its own statements
 * against the given Db.
 */
#include "ledger/reconcile.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <string>

#include "ledger/category_label_sql.h"
#include "ledger/error.h"

namespace hb::ledger {
namespace {

// Well under SQLite's smallest default limit on parameters in one statement
// (999 before 3.32), so any list fits in a few statements.
constexpr std::size_t kChunk = 500;

}  // namespace

Pence accrued_balance(Db& db, std::int64_t account_id) {
  // COALESCE makes an account with no normal rows give a movement of 0 instead of NULL. A missing
  // account gives no result row at all, which is what the throw below catches.
  SQLite::Statement st(
      db,
      "SELECT a.opening_balance_pence AS opening, COALESCE((SELECT SUM(t.amount_pence) FROM transactions t "
      "WHERE t.account_id = a.id AND t.status = 'normal'), 0) AS movement "
      "FROM accounts a WHERE a.id = ?");
  st.bind(1, account_id);
  if (!st.executeStep()) throw Error("no account with id " + std::to_string(account_id));
  // Summed with add_pence rather than plain +.
  return add_pence(st.getColumn("opening").getInt64(), st.getColumn("movement").getInt64());
}

Pence cleared_balance(Db& db, std::int64_t account_id) {
  // Same as accrued_balance, but only rows with cleared = 1 are summed.
  SQLite::Statement st(
      db,
      "SELECT a.opening_balance_pence AS opening, COALESCE((SELECT SUM(t.amount_pence) FROM transactions t "
      "WHERE t.account_id = a.id AND t.status = 'normal' AND t.cleared = 1), 0) AS movement "
      "FROM accounts a WHERE a.id = ?");
  st.bind(1, account_id);
  if (!st.executeStep()) throw Error("no account with id " + std::to_string(account_id));
  return add_pence(st.getColumn("opening").getInt64(), st.getColumn("movement").getInt64());
}

Pence statement_difference(Db& db, std::int64_t account_id, Pence statement_pence) {
  return sub_pence(statement_pence, accrued_balance(db, account_id));
}

std::int64_t set_cleared(Db& db, std::span<const std::int64_t> transaction_ids, const ClearOptions& options) {
  // An empty list returns 0 without opening a write.
  if (transaction_ids.empty()) return 0;
  // Distinct ids, so an id repeated across two chunks is still counted once.
  std::vector<std::int64_t> ids(transaction_ids.begin(), transaction_ids.end());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  const std::span<const std::int64_t> all(ids);
  std::int64_t updated = 0;
  // All chunks run inside one write scope and are committed together only after the last chunk
  // succeeds.
  WriteScope write(db);
  for (std::size_t start = 0; start < all.size(); start += kChunk) {
    // 1200 distinct ids run as chunks of 500, 500 and 200.
    const auto chunk = all.subspan(start, std::min(kChunk, all.size() - start));
    std::string marks;
    for (std::size_t i = 0; i < chunk.size(); ++i) marks += i ? ",?" : "?";
    SQLite::Statement st(
        db, "UPDATE transactions SET cleared = ? WHERE status = 'normal' AND id IN (" + marks + ")");
    // Parameter 1 is the flag and the ids start at 2, so a chunk binds up to 501 parameters.
    st.bind(1, options.cleared ? 1 : 0);
    for (std::size_t i = 0; i < chunk.size(); ++i) st.bind(static_cast<int>(i) + 2, chunk[i]);
    // SQLite counts every row the WHERE matched, including rows whose flag already had this value.
    updated += st.exec();
  }
  write.commit();
  return updated;
}

std::vector<UnclearedRow> uncleared_rows(Db& db, std::int64_t account_id) {
  // The LEFT JOINs keep rows with no payee or category. Those columns, and a NULL memo or
  // transfer_id, come back absent through opt_text and opt_int.
  SQLite::Statement st(
      db, std::string("SELECT t.id, t.date, t.amount_pence, t.memo, t.transfer_id, p.name AS payee_name, ") +
              CATEGORY_LABEL_SQL +
              " AS category_name FROM transactions t "
              "LEFT JOIN payees p ON p.id = t.payee_id "
              "LEFT JOIN categories c ON c.id = t.category_id "
              "WHERE t.account_id = ? AND t.status = 'normal' AND t.cleared = 0 "
              "ORDER BY t.date DESC, t.id DESC");
  st.bind(1, account_id);
  std::vector<UnclearedRow> rows;
  while (st.executeStep()) {
    rows.push_back({.id = st.getColumn("id").getInt64(),
                    .date = st.getColumn("date").getString(),
                    .amount_pence = st.getColumn("amount_pence").getInt64(),
                    .memo = opt_text(st.getColumn("memo")),
                    .transfer_id = opt_int(st.getColumn("transfer_id")),
                    .payee_name = opt_text(st.getColumn("payee_name")),
                    .category_name = opt_text(st.getColumn("category_name"))});
  }
  return rows;
}

}  // namespace hb::ledger
