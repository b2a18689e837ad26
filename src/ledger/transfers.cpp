/*
 * Writes and keeps balanced the two-row transfers between accounts. make_transfer inserts a
 * canonical leg, sets its transfer_id to its own id, then inserts a mirror leg pointing at it;
 * promote_to_transfer turns an existing plain row into the canonical leg instead. apply_edit and
 * apply_void find the other leg through get_transfer_partner and change both legs inside one
 * WriteScope that is committed only after both are written. mirror_sign gives each leg's stored
 * sign, and _uniform_value's held frame lets transfer_net_zero check that a pair sums to zero.
 */
#include "ledger/transfers.h"

#include <SQLiteCpp/Statement.h>

#include <limits>
#include <set>
#include <string>

#include "ledger/error.h"

namespace hb::ledger {
namespace {

[[noreturn]] void no_such_transaction(std::int64_t id) {
  throw Error("no such transaction id=" + std::to_string(id));
}

// Throws for an unknown account id. Every caller reaches this before opening its WriteScope, so
// nothing has been written when it throws.
bool account_is_liability(Db& db, std::int64_t account_id) {
  SQLite::Statement st(db, "SELECT is_liability FROM accounts WHERE id = ?");
  st.bind(1, account_id);
  if (!st.executeStep()) throw Error("no such account id=" + std::to_string(account_id));
  return st.getColumn("is_liability").getInt() != 0;
}

// The second value is bound only when the where clause has a second placeholder, so
// one-placeholder callers pass just `a`. Only the first matching row is read.
std::optional<Transaction> find_one(Db& db, const std::string& where, std::int64_t a, std::int64_t b = 0) {
  SQLite::Statement st(db,
                       std::string("SELECT ") + detail::TRANSACTION_COLUMNS + " FROM transactions " + where);
  st.bind(1, a);
  if (st.getBindParameterCount() > 1) st.bind(2, b);
  if (!st.executeStep()) return std::nullopt;
  return detail::read_transaction(st);
}

// Returns the id SQLite gives the new row. make_transfer passes no transfer_id for its canonical
// leg, because that leg's own id is only known after this insert.
std::int64_t insert_leg(Db& db, std::int64_t account_id, std::string_view date, Pence amount,
                        std::optional<std::int64_t> transfer_id, const std::optional<std::string>& memo,
                        std::optional<std::int64_t> category_id, std::optional<std::int64_t> payee_id) {
  SQLite::Statement st(
      db,
      "INSERT INTO transactions (account_id, date, amount_pence, transfer_id, memo, category_id, "
      "payee_id) VALUES (?, ?, ?, ?, ?, ?, ?)");
  st.bind(1, account_id);
  st.bind(2, std::string(date));
  st.bind(3, amount);
  bind_opt(st, 4, transfer_id);
  bind_opt(st, 5, memo);
  bind_opt(st, 6, category_id);
  bind_opt(st, 7, payee_id);
  st.exec();
  return db.getLastInsertRowid();
}

// money_in defaults to false, which make_transfer relies on: its canonical leg is the paying side.
void set_transfer_id(Db& db, std::int64_t id, std::int64_t transfer_id, bool money_in = false) {
  SQLite::Statement st(db, "UPDATE transactions SET transfer_id = ?, is_transfer_in = ? WHERE id = ?");
  st.bind(1, transfer_id);
  st.bind(2, money_in ? 1 : 0);
  st.bind(3, id);
  st.exec();
}

// Whether the canonical leg received the money, as recorded when the pair was
// made; the signs cannot tell once a liability tick has changed.
bool canonical_is_money_in(Db& db, std::int64_t canonical_id) {
  SQLite::Statement st(db, "SELECT is_transfer_in FROM transactions WHERE id = ?");
  st.bind(1, canonical_id);
  return st.executeStep() && st.getColumn(0).getInt() != 0;
}

// Writes the given fields of one row; fixed column names only, every value bound.
void update_row(Db& db, const Transaction& before, const std::optional<Pence>& amount,
                const std::optional<std::string>& date, const std::optional<std::int64_t>& payee_id,
                const std::optional<std::int64_t>& category_id) {
  const std::int64_t id = before.id;
  std::string sets;
  auto add = [&sets](const char* column) { sets += std::string(column) + " = ?, "; };
  if (amount) add("amount_pence");
  if (date) add("date");
  if (payee_id) add("payee_id");
  if (category_id) add("category_id");
  // With no field given, nothing is written, not even updated_at.
  if (sets.empty()) return;
  // A row checked against a statement no longer matches it once its amount
  // or date changes: it must be ticked again.
  if ((amount && *amount != before.amount_pence) || (date && *date != before.date)) sets += "cleared = 0, ";
  // Placeholders are bound below in the same order the columns were added above; the last one is
  // the id.
  SQLite::Statement st(db, "UPDATE transactions SET " + sets + "updated_at = datetime('now') WHERE id = ?");
  int i = 1;
  if (amount) st.bind(i++, *amount);
  if (date) st.bind(i++, *date);
  if (payee_id) st.bind(i++, *payee_id);
  if (category_id) st.bind(i++, *category_id);
  st.bind(i, id);
  st.exec();
}

}  // namespace

// Example: an asset receiving money gives in=true and liability=false, so +1. A liability
// receiving money gives true == true, so -1: paying into it lowers what is owed.
int mirror_sign(bool is_liability, Direction direction) {
  const bool in = direction == Direction::in;
  return (in != is_liability) ? 1 : -1;
}

Pence _uniform_value(Pence amount_pence, bool is_liability) {
  if (!is_liability) return amount_pence;
  // Checked before negating, so a liability amount with no negation throws instead of overflowing.
  require_negatable(amount_pence);
  return -amount_pence;
}

TransferPair make_transfer(Db& db, std::int64_t from_account_id, std::int64_t to_account_id,
                           std::string_view date, Pence amount_pence, const TransferOptions& options) {
  if (from_account_id == to_account_id) throw Error("a transfer must involve two different accounts");
  // Only a positive magnitude is accepted, so multiplying it by ±1 below cannot overflow.
  if (amount_pence <= 0) throw Error("transfer amount must be a positive integer of pence");
  require_valid_date(date);
  const bool from_liability = account_is_liability(db, from_account_id);
  const bool to_liability = account_is_liability(db, to_account_id);
  // Example: 500 from an asset to a liability stores -500 on the asset (out, -1) and -500 on the
  // liability (in, -1). In the held frame these are -500 and +500, which sum to zero.
  const Pence from_amount = amount_pence * mirror_sign(from_liability, Direction::out);
  const Pence to_amount = amount_pence * mirror_sign(to_liability, Direction::in);

  WriteScope write(db);
  const std::int64_t canonical = insert_leg(db, from_account_id, date, from_amount, std::nullopt,
                                            options.memo_from, options.category_id, options.payee_id);
  // Runs before the mirror insert, so the canonical leg's transfer_id is set once the mirror
  // points at it.
  set_transfer_id(db, canonical, canonical);
  const std::int64_t mirror =
      insert_leg(db, to_account_id, date, to_amount, canonical, options.memo_to, std::nullopt, std::nullopt);
  write.commit();
  return {canonical, mirror};
}

TransferPair promote_to_transfer(Db& db, std::int64_t transaction_id, std::int64_t to_account_id) {
  const auto row = get_transaction(db, transaction_id);
  if (!row) throw Error("no transaction with id " + std::to_string(transaction_id));
  if (row->is_transfer_leg()) {
    throw Error("transaction is already a transfer leg — edits to a pair go through apply_edit");
  }
  // A void row counts for nothing; pairing it with a live mirror would create
  // money from nowhere, and a void pair would mean nothing.
  if (row->is_void()) throw Error("a void transaction cannot be made into a transfer");
  if (row->account_id == to_account_id) throw Error("a transfer must involve two different accounts");
  // Rows from before amounts were checked may hold the one value that
  // cannot be negated; it cannot be mirrored either.
  require_negatable(row->amount_pence);
  const bool source_liability = account_is_liability(db, row->account_id);
  const bool target_liability = account_is_liability(db, to_account_id);
  // Example: a -300 asset row promoted toward a liability gives held -300, negated to +300, which
  // is stored as -300 in the liability's debt frame.
  const Pence mirror_amount =
      _uniform_value(-_uniform_value(row->amount_pence, source_liability), target_liability);

  // Worked out in the held frame and saved with the pair, because apply_edit reads the direction
  // from this flag and not from the signs.
  const bool money_in = _uniform_value(row->amount_pence, source_liability) > 0;

  WriteScope write(db);
  set_transfer_id(db, row->id, row->id, money_in);
  const std::int64_t mirror =
      insert_leg(db, to_account_id, row->date, mirror_amount, row->id, row->memo, std::nullopt, std::nullopt);
  write.commit();
  return {row->id, mirror};
}

std::optional<Transaction> get_transfer_partner(Db& db, std::int64_t transaction_id) {
  const auto row = get_transaction(db, transaction_id);
  if (!row || !row->transfer_id) return std::nullopt;
  // A canonical leg finds its partner by the shared transfer_id, excluding itself and taking the
  // lowest id. A mirror leg's transfer_id is the canonical leg's id, so it is looked up directly.
  if (row->is_canonical_leg())
    return find_one(db, "WHERE transfer_id = ? AND id <> ? ORDER BY id LIMIT 1", row->id, row->id);
  return find_one(db, "WHERE id = ?", *row->transfer_id);
}

std::vector<std::int64_t> apply_edit(Db& db, std::int64_t transaction_id, const PairEdit& edit) {
  const auto row = get_transaction(db, transaction_id);
  if (!row) no_such_transaction(transaction_id);

  // For a plain row, nothing is written and an empty list is returned when the edit gives no
  // field.
  if (!row->is_transfer_leg()) {
    // A plain row keeps the rules of any other edit of a row: a real date, a
    // non-zero amount.
    if (edit.date) require_valid_date(*edit.date);
    if (edit.amount_pence) require_amount(*edit.amount_pence);
    if (!edit.amount_pence && !edit.date && !edit.payee_id && !edit.category_id) return {};
    WriteScope write(db);
    update_row(db, *row, edit.amount_pence, edit.date, edit.payee_id, edit.category_id);
    write.commit();
    return {row->id};
  }

  const auto partner = get_transfer_partner(db, row->id);
  // A leg without a partner is refused here, so one side of a pair is never edited alone.
  if (!partner)
    throw Error("transfer id=" + std::to_string(*row->transfer_id) + " is missing a leg (corrupt)");
  if (edit.date) require_valid_date(*edit.date);

  const Transaction& canonical = row->is_canonical_leg() ? *row : *partner;
  const Transaction& mirror = row->is_canonical_leg() ? *partner : *row;
  std::optional<Pence> canonical_amount;
  std::optional<Pence> mirror_amount;
  if (edit.amount_pence) {
    const Pence given = *edit.amount_pence;
    if (given == 0) throw Error("transfer amount must be non-zero");
    // This value is refused because negating it below to get the magnitude would overflow.
    if (given == std::numeric_limits<Pence>::min()) {
      throw Error("transfer amount must be a positive integer of pence");
    }
    const Pence magnitude = given < 0 ? -given : given;
    const bool canonical_liability = account_is_liability(db, canonical.account_id);
    const bool mirror_liability = account_is_liability(db, mirror.account_id);
    // The canonical leg is the paying side, except for a promoted row that
    // brought money in. The direction is the one recorded with the pair, not
    // read from the signs: those flip in meaning when a liability tick changes.
    const bool canonical_in = canonical_is_money_in(db, canonical.id);
    const Direction canonical_dir = canonical_in ? Direction::in : Direction::out;
    const Direction mirror_dir = canonical_in ? Direction::out : Direction::in;
    // Example: magnitude 200, canonical asset paying out gives -200; a liability mirror receiving
    // it gives -200 as well.
    canonical_amount = magnitude * mirror_sign(canonical_liability, canonical_dir);
    mirror_amount = magnitude * mirror_sign(mirror_liability, mirror_dir);
  }

  WriteScope write(db);
  // The edited row comes first, matching the returned order. The date is written to both legs.
  // Payee and category are passed only for the canonical leg; passing nullopt leaves the mirror's
  // own values unchanged.
  for (const Transaction* leg : {&*row, &*partner}) {
    const bool is_canonical = leg == &canonical;
    update_row(db, *leg, is_canonical ? canonical_amount : mirror_amount, edit.date,
               is_canonical ? edit.payee_id : std::nullopt, is_canonical ? edit.category_id : std::nullopt);
  }
  write.commit();
  return {row->id, partner->id};
}

std::vector<std::int64_t> apply_void(Db& db, std::int64_t transaction_id) {
  const auto row = get_transaction(db, transaction_id);
  if (!row) no_such_transaction(transaction_id);
  std::vector<std::int64_t> ids{row->id};
  if (row->is_transfer_leg()) {
    // A leg whose partner cannot be found is still voided alone, unlike apply_edit, which throws.
    if (const auto partner = get_transfer_partner(db, row->id)) ids.push_back(partner->id);
  }
  WriteScope write(db);
  // `status <> 'void'` leaves rows that are already void, including their updated_at, untouched,
  // but their ids are still returned.
  SQLite::Statement st(db,
                       "UPDATE transactions SET status = 'void', updated_at = datetime('now') "
                       "WHERE id = ? AND status <> 'void'");
  for (const auto id : ids) {
    // One prepared statement is reused for each id, so it is reset before each new bind.
    st.reset();
    st.bind(1, id);
    st.exec();
  }
  write.commit();
  return ids;
}

std::int64_t apply_void_many(Db& db, std::span<const std::int64_t> transaction_ids) {
  // The set removes duplicates. Passing both legs of one pair counts two rows, not four.
  std::set<std::int64_t> handled;
  for (const auto id : transaction_ids) {
    // An unknown id throws out of this loop, while the voids already made stay committed, because
    // each apply_void commits its own WriteScope.
    for (const auto done : apply_void(db, id)) handled.insert(done);
  }
  return static_cast<std::int64_t>(handled.size());
}

bool transfer_net_zero(Db& db, std::int64_t transfer_id) {
  SQLite::Statement st(db,
                       "SELECT t.amount_pence, a.is_liability FROM transactions t "
                       "JOIN accounts a ON a.id = t.account_id "
                       "WHERE t.transfer_id = ? AND t.status = 'normal'");
  st.bind(1, transfer_id);
  // Void legs are excluded by the query. A pair with one leg voided, or with a third normal leg,
  // fails the count of exactly two.
  int legs = 0;
  Pence sum = 0;
  while (st.executeStep()) {
    ++legs;
    sum = add_pence(sum, _uniform_value(st.getColumn("amount_pence").getInt64(),
                                        st.getColumn("is_liability").getInt() != 0));
  }
  return legs == 2 && sum == 0;
}

// Sums stored amounts in the account's own frame, not the held frame. COALESCE returns 0 for an
// account that has no normal rows.
Pence account_balance_pence(Db& db, std::int64_t account_id) {
  SQLite::Statement st(db,
                       "SELECT COALESCE(SUM(amount_pence), 0) AS total FROM transactions "
                       "WHERE account_id = ? AND status = 'normal'");
  st.bind(1, account_id);
  st.executeStep();
  return st.getColumn("total").getInt64();
}

}  // namespace hb::ledger
