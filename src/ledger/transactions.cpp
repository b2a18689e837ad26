/*
 * Validates and writes transaction rows and their split parts in SQLite, and reads them back
 * singly, as split lists, or as an account register with a running balance. Every check that can
 * reject input runs before the first write. Writes that take more than one statement run inside a
 * WriteScope that is committed at the end. Transfer legs go to the pair editor (apply_edit) so
 * both legs change together, and hard deletion of a leg is refused. Edits are checked so that the
 * stored or replacement split parts must sum to the row's amount.
 */
#include "ledger/transactions.h"

#include <SQLiteCpp/Statement.h>

#include <limits>
#include <optional>
#include <string>

#include "ledger/category_label_sql.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/transfers.h"

namespace hb::ledger {
namespace {

// Shared by edit and hard delete when an id matches no row.
[[noreturn]] void no_transaction(std::int64_t id) {
  throw Error("no transaction with id " + std::to_string(id));
}

// Compares exactly; a sum that does not fit in 64 bits cannot equal any amount.
bool splits_sum_to(const std::vector<Split>& splits, Pence amount) {
  Pence sum = 0;
  for (const auto& s : splits) {
    // __builtin_add_overflow (GCC/Clang) returns true on overflow, so a list whose sum overflows
    // reports no match instead of wrapping to a false one. An empty list sums to 0.
    if (__builtin_add_overflow(sum, s.amount_pence, &sum)) return false;
  }
  return sum == amount;
}

// One prepared statement is reset and re-bound for each part. Each part's amount is checked just
// before its insert, so a bad part stops the loop after the earlier parts are already written
// inside the caller's WriteScope.
void insert_splits(Db& db, std::int64_t transaction_id, const std::vector<Split>& splits) {
  Prepared st(db, "INSERT INTO tx_splits (transaction_id, category_id, amount_pence) VALUES (?, ?, ?)");
  for (const auto& s : splits) {
    check_amount(s.amount_pence);
    st->reset();
    st->bind(1, transaction_id);
    st->bind(2, s.category_id);
    st->bind(3, s.amount_pence);
    st->exec();
  }
}

bool has_splits(Db& db, std::int64_t transaction_id) {
  SQLite::Statement st(db, "SELECT 1 FROM tx_splits WHERE transaction_id = ? LIMIT 1");
  st.bind(1, transaction_id);
  return st.executeStep();
}

// A leg's fields go through the pair editor so both legs change together; only
// the canonical leg's memo, payee and category are its own.
std::vector<std::int64_t> edit_leg(Db& db, const Transaction& row, const TransactionEdit& edit) {
  // On a mirror leg, payee, category and memo are checked in that order, and the first one the
  // edit sets is named in the error. Splits are refused on either leg, before any write starts.
  const bool canonical = row.is_canonical_leg();
  if (!canonical) {
    const char* field = edit.payee_id      ? "payee_id"
                        : edit.category_id ? "category_id"
                        : edit.memo        ? "memo"
                                           : nullptr;
    if (field) {
      throw Error(std::string("cannot change ") + field +
                  " on the mirror leg of a transfer — edit the source leg instead");
    }
  }
  if (edit.splits) throw Error("cannot change splits on a transfer leg — move the money again instead");

  WriteScope write(db);
  // Amount and date go to both legs through apply_edit. Payee and category are passed only for the
  // canonical leg; a mirror leg that sets them has already thrown above.
  auto ids = apply_edit(db, row.id,
                        {.amount_pence = edit.amount_pence,
                         .date = edit.date,
                         .payee_id = canonical ? edit.payee_id : std::nullopt,
                         .category_id = canonical ? edit.category_id : std::nullopt});
  // The memo is written only on the canonical leg, inside the same WriteScope as the pair edit.
  if (canonical && edit.memo) {
    SQLite::Statement st(db, "UPDATE transactions SET memo = ?, updated_at = datetime('now') WHERE id = ?");
    st.bind(1, *edit.memo);
    st.bind(2, row.id);
    st.exec();
  }
  write.commit();
  return ids;
}

}  // namespace

namespace detail {

// Reads columns by name, so the statement must select the names that TRANSACTION_COLUMNS lists;
// nullable columns go through opt_int and opt_text.
Transaction read_transaction(SQLite::Statement& st) {
  Transaction t;
  t.id = st.getColumn("id").getInt64();
  t.account_id = st.getColumn("account_id").getInt64();
  t.date = st.getColumn("date").getString();
  t.amount_pence = st.getColumn("amount_pence").getInt64();
  t.payee_id = opt_int(st.getColumn("payee_id"));
  t.category_id = opt_int(st.getColumn("category_id"));
  t.memo = opt_text(st.getColumn("memo"));
  t.transfer_id = opt_int(st.getColumn("transfer_id"));
  t.status = st.getColumn("status").getString();
  t.cleared = st.getColumn("cleared").getInt() != 0;
  t.import_id = opt_int(st.getColumn("import_id"));
  t.created_at = st.getColumn("created_at").getString();
  t.updated_at = st.getColumn("updated_at").getString();
  return t;
}

}  // namespace detail

void require_valid_date(std::string_view date) {
  if (date.empty()) throw Error("date is required (YYYY-MM-DD)");
  if (!dates::is_iso_date(date)) throw Error("date must be YYYY-MM-DD, got " + hb::quoted(date));
}

// The most negative 64-bit value has no positive counterpart, so negating it would overflow; it is
// rejected before check_amount's own range test.
void require_negatable(Pence amount_pence) {
  if (amount_pence == std::numeric_limits<Pence>::min()) {
    throw Error("bad amount: " + hb::quoted(pence_to_str(amount_pence)));
  }
  check_amount(amount_pence);
}

// Zero is refused here; negative amounts are money out and allowed.
void require_amount(Pence amount_pence) {
  if (amount_pence == 0) throw Error("amount_pence must be a non-zero integer");
  require_negatable(amount_pence);
}

std::int64_t add_transaction(Db& db, std::int64_t account_id, std::string_view date, Pence amount_pence,
                             const NewTransaction& options) {
  {
    // The account is checked first, so a bad account id is reported before any date or amount
    // error.
    Prepared st(db, "SELECT 1 FROM accounts WHERE id = ?");
    st->bind(1, account_id);
    if (!st->executeStep()) throw Error("no account with id " + std::to_string(account_id));
  }
  require_valid_date(date);
  require_amount(amount_pence);
  const bool split = !options.splits.empty();
  if (split && options.category_id) throw Error("a split transaction cannot also carry a single category");
  // Example: splits of 3000 and 2000 for a 5000 row pass, while 3000 and 1999 throw. A split row
  // and a single category are mutually exclusive.
  if (split && !splits_sum_to(options.splits, amount_pence)) {
    throw Error("splits must sum to the transaction amount");
  }

  // A plain row is one INSERT, which SQLite applies whole or not at all, so
  // only a split row (the row and its parts) needs a savepoint around it.
  // Sparing it matters to the statement import, which adds rows by the thousand.
  std::optional<WriteScope> write;
  if (split) write.emplace(db);
  {
    Prepared st(db,
                "INSERT INTO transactions (account_id, date, amount_pence, payee_id, category_id, memo, "
                "import_id) VALUES (?, ?, ?, ?, ?, ?, ?)");
    st->bind(1, account_id);
    st->bind(2, std::string(date));
    st->bind(3, amount_pence);
    bind_opt(*st, 4, options.payee_id);
    bind_opt(*st, 5, options.category_id);
    bind_opt(*st, 6, options.memo);
    bind_opt(*st, 7, options.import_id);
    st->exec();
  }
  // Read straight after the row's INSERT and before insert_splits, whose own inserts would change
  // the connection's last rowid.
  const std::int64_t id = db.getLastInsertRowid();
  if (split) {
    insert_splits(db, id, options.splits);
    write->commit();
  }
  return id;
}

std::vector<std::int64_t> edit_transaction(Db& db, std::int64_t transaction_id, const TransactionEdit& edit) {
  const auto row = get_transaction(db, transaction_id);
  if (!row) no_transaction(transaction_id);
  // Transfer legs are diverted before any split checks, and edit_leg refuses splits itself.
  if (row->is_transfer_leg()) return edit_leg(db, *row, edit);

  // The amount the row will have after the edit, so that new splits are checked against it.
  const Pence amount = edit.amount_pence.value_or(row->amount_pence);
  if (edit.splits) {
    if (!splits_sum_to(*edit.splits, amount)) throw Error("splits must sum to the transaction amount");
    if (edit.category_id) throw Error("a split transaction cannot also carry a single category");
  } else if (has_splits(db, row->id)) {
    // The stored parts stay, so they must still account for the whole amount,
    // and the row may not take a single category beside them.
    if (edit.category_id) throw Error("a split transaction cannot also carry a single category");
    // Only an amount change can break the stored parts' sum; a date, payee or memo edit leaves
    // them valid.
    if (edit.amount_pence && !splits_sum_to(get_splits(db, row->id), amount)) {
      throw Error("splits must sum to the transaction amount");
    }
  }
  if (edit.date) require_valid_date(*edit.date);
  if (edit.amount_pence) require_amount(*edit.amount_pence);

  // Fixed column names only; every value is bound.
  std::string sets;
  auto add = [&sets](const char* column) {
    if (!sets.empty()) sets += ", ";
    sets += column;
    sets += " = ?";
  };
  // Placeholders are added in the same order the binds below follow: date, amount, payee,
  // category, memo. The fixed clauses for cleared, category_id = NULL and updated_at have no
  // placeholder, so they do not shift the bind indices.
  if (edit.date) add("date");
  if (edit.amount_pence) add("amount_pence");
  if (edit.payee_id) add("payee_id");
  if (edit.category_id) add("category_id");
  if (edit.memo) add("memo");
  // A row checked against a statement no longer matches it once its amount
  // or date changes: it must be ticked again.
  if ((edit.amount_pence && *edit.amount_pence != row->amount_pence) ||
      (edit.date && *edit.date != row->date)) {
    // Example: setting amount_pence to the value already stored leaves cleared alone, while a new
    // date clears it.
    sets += std::string(sets.empty() ? "" : ", ") + "cleared = 0";
  }
  // A split row carries no single category of its own.
  const bool clear_category = edit.splits && row->category_id;
  // This never clashes with a bound category_id, since new splits together with a category were
  // rejected above.
  if (clear_category) sets += std::string(sets.empty() ? "" : ", ") + "category_id = NULL";

  WriteScope write(db);
  // An edit that only replaces splits still touches updated_at. An edit with nothing set writes
  // nothing, yet still returns the id.
  if (!sets.empty() || edit.splits) {
    if (!sets.empty()) sets += ", ";
    sets += "updated_at = datetime('now')";
    SQLite::Statement st(db, "UPDATE transactions SET " + sets + " WHERE id = ?");
    int i = 1;
    if (edit.date) st.bind(i++, *edit.date);
    if (edit.amount_pence) st.bind(i++, *edit.amount_pence);
    if (edit.payee_id) st.bind(i++, *edit.payee_id);
    if (edit.category_id) st.bind(i++, *edit.category_id);
    if (edit.memo) st.bind(i++, *edit.memo);
    st.bind(i, row->id);
    st.exec();
  }
  if (edit.splits) {
    // All old parts are deleted and the new list is inserted, inside the same WriteScope as the
    // row update.
    SQLite::Statement del(db, "DELETE FROM tx_splits WHERE transaction_id = ?");
    del.bind(1, row->id);
    del.exec();
    insert_splits(db, row->id, *edit.splits);
  }
  write.commit();
  return {row->id};
}

std::vector<std::int64_t> void_transaction(Db& db, std::int64_t transaction_id) {
  return apply_void(db, transaction_id);
}

std::vector<std::int64_t> delete_transaction(Db& db, std::int64_t transaction_id,
                                             const DeleteOptions& options) {
  // Without hard, deletion is a void through void_transaction, and its ids are returned.
  if (!options.hard) return void_transaction(db, transaction_id);
  const auto row = get_transaction(db, transaction_id);
  if (!row) no_transaction(transaction_id);
  if (row->is_transfer_leg()) {
    throw Error("a transfer leg cannot be deleted — void it instead so the pair stays balanced");
  }
  WriteScope write(db);
  SQLite::Statement st(db, "DELETE FROM transactions WHERE id = ?");
  st.bind(1, row->id);
  st.exec();
  write.commit();
  return {row->id};
}

// Returns nullopt for an unknown id rather than throwing; edit and hard delete call no_transaction
// themselves.
std::optional<Transaction> get_transaction(Db& db, std::int64_t transaction_id) {
  SQLite::Statement st(
      db, std::string("SELECT ") + detail::TRANSACTION_COLUMNS + " FROM transactions WHERE id = ?");
  st.bind(1, transaction_id);
  if (!st.executeStep()) return std::nullopt;
  return detail::read_transaction(st);
}

std::vector<Split> get_splits(Db& db, std::int64_t transaction_id) {
  SQLite::Statement st(
      db, "SELECT category_id, amount_pence FROM tx_splits WHERE transaction_id = ? ORDER BY id");
  st.bind(1, transaction_id);
  std::vector<Split> out;
  while (st.executeStep()) {
    out.push_back({st.getColumn("category_id").getInt64(), st.getColumn("amount_pence").getInt64()});
  }
  return out;
}

// Returns false both for a row outside any transfer and for an id with no row.
bool is_transfer_leg(Db& db, std::int64_t transaction_id) {
  SQLite::Statement st(db, "SELECT 1 FROM transactions WHERE id = ? AND transfer_id IS NOT NULL");
  st.bind(1, transaction_id);
  return st.executeStep();
}

// Throws for an unknown account before reading any rows; an account with no rows gives an empty
// list.
std::vector<RegisterRow> account_register(Db& db, std::int64_t account_id) {
  Pence running = 0;
  {
    SQLite::Statement st(db, "SELECT opening_balance_pence FROM accounts WHERE id = ?");
    st.bind(1, account_id);
    if (!st.executeStep()) throw Error("no account with id " + std::to_string(account_id));
    running = st.getColumn("opening_balance_pence").getInt64();
  }
  // One query over the (account_id, date, id) index; the running balance is
  // carried in the same pass.
  SQLite::Statement st(db,
                       std::string("SELECT t.id, t.date, t.amount_pence, t.status, t.cleared, t.transfer_id, "
                                   "t.payee_id, t.category_id, t.memo, p.name AS payee_name, ") +
                           CATEGORY_LABEL_SQL + " AS category_name, " + TRANSFER_OTHER_COLUMNS +
                           " FROM transactions t "
                           "LEFT JOIN payees p ON p.id = t.payee_id "
                           "LEFT JOIN categories c ON c.id = t.category_id "
                           "WHERE t.account_id = ? ORDER BY t.date, t.id");
  st.bind(1, account_id);
  std::vector<RegisterRow> rows;
  while (st.executeStep()) {
    RegisterRow r;
    r.id = st.getColumn("id").getInt64();
    r.date = st.getColumn("date").getString();
    r.amount_pence = st.getColumn("amount_pence").getInt64();
    r.status = st.getColumn("status").getString();
    r.cleared = st.getColumn("cleared").getInt() != 0;
    r.transfer_id = opt_int(st.getColumn("transfer_id"));
    r.payee_id = opt_int(st.getColumn("payee_id"));
    r.category_id = opt_int(st.getColumn("category_id"));
    r.memo = opt_text(st.getColumn("memo"));
    r.payee_name = opt_text(st.getColumn("payee_name"));
    r.category_name = opt_text(st.getColumn("category_name"));
    // Columns 11 and 12 are read by position. They are the first two columns
    // TRANSFER_OTHER_COLUMNS adds after the eleven named ones, so a column inserted before them
    // would shift these indices.
    r.other_account_name = opt_text(st.getColumn(11));
    r.transfer_in = st.getColumn(12).getInt() != 0;
    // Only normal rows move the balance; other rows show the balance so far. Example: opening
    // 1000, then +500 normal, -200 of another status and -300 normal give 1500, 1500 and 1200.
    if (r.status == "normal") running = add_pence(running, r.amount_pence);
    r.running_balance_pence = running;
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace hb::ledger
