/*
 * Keeps the payees table: create, rename, set role flags and default category, list with use
 * counts, and delete. Each write checks first that the payee and any category exist and that a
 * name is non-blank and free ignoring case, then runs its statements inside a WriteScope committed
 * as the last step. These checks run before the scope opens. delete_payee refuses while
 * transactions, schedules or import rules still name the payee, unless a takeover payee is given.
 * In that case all three are pointed at it, and the payee row is deleted in the same scope.
 */
#include "ledger/payees.h"

#include "ledger/categories.h"
#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/trim.h"

namespace hb::ledger {
namespace {

// read_into reads columns by name, so any query handed to it must return these five names;
// list_payees selects the same ones.
constexpr const char* PAYEE_COLUMNS = "id, name, category_id, is_supplier, is_income_source";

// Flags are stored as integers, and any nonzero value reads as true.
void read_into(SQLite::Statement& st, Payee& payee) {
  payee.id = st.getColumn("id").getInt64();
  payee.name = st.getColumn("name").getString();
  payee.category_id = opt_int(st.getColumn("category_id"));
  payee.is_supplier = st.getColumn("is_supplier").getInt() != 0;
  payee.is_income_source = st.getColumn("is_income_source").getInt() != 0;
}

// Turns a missing payee into an Error naming the id, for callers that need the payee to exist.
Payee require_payee(Db& db, std::int64_t payee_id) {
  auto payee = get_payee(db, payee_id);
  if (!payee) throw Error("no payee with id " + std::to_string(payee_id));
  return *payee;
}

// Whitespace at both ends is stripped before the check, so "  " is refused and " Acme " is stored
// as "Acme".
std::string require_name(std::string_view name) {
  std::string trimmed = detail::trim(name);
  if (trimmed.empty()) throw Error("payee name cannot be blank");
  return trimmed;
}

// Another payee (not `exclude_id`) already holds the name ignoring case.
void require_free_name(Db& db, const std::string& name, std::optional<std::int64_t> exclude_id) {
  // The exclude id is bound twice. When it is absent, "? IS NULL" holds and every payee is
  // checked. When it is present, that payee is skipped, so renaming "acme" to "Acme" passes while
  // taking another payee's name does not.
  SQLite::Statement st(
      db, "SELECT 1 FROM payees WHERE name = ? COLLATE NOCASE AND (? IS NULL OR id <> ?) LIMIT 1");
  st.bind(1, name);
  bind_opt(st, 2, exclude_id);
  bind_opt(st, 3, exclude_id);
  if (st.executeStep()) throw Error("a payee named " + hb::quoted(name) + " already exists");
}

// Checks the payee first so an unknown id throws instead of silently updating no row; `sql` must
// take the flag as parameter 1 and the id as parameter 2.
void set_flag(Db& db, std::int64_t payee_id, const char* sql, bool flag) {
  (void)require_payee(db, payee_id);
  WriteScope scope(db);
  SQLite::Statement st(db, sql);
  st.bind(1, flag ? 1 : 0);
  st.bind(2, payee_id);
  st.exec();
  scope.commit();
}

}  // namespace

std::optional<Payee> get_payee(Db& db, std::int64_t payee_id) {
  SQLite::Statement st(db, std::string("SELECT ") + PAYEE_COLUMNS + " FROM payees WHERE id = ?");
  st.bind(1, payee_id);
  if (!st.executeStep()) return std::nullopt;
  Payee payee;
  read_into(st, payee);
  return payee;
}

// The name is checked before the category, so a blank or taken name is reported even when the
// category is also unknown.
std::int64_t create_payee(Db& db, std::string_view name, const CreatePayeeOptions& options) {
  const std::string trimmed = require_name(name);
  require_free_name(db, trimmed, std::nullopt);
  if (options.category_id) (void)_require_category(db, *options.category_id);

  WriteScope scope(db);
  SQLite::Statement st(db,
                       "INSERT INTO payees (name, category_id, is_supplier, is_income_source) "
                       "VALUES (?, ?, ?, ?)");
  st.bind(1, trimmed);
  bind_opt(st, 2, options.category_id);
  st.bind(3, options.is_supplier ? 1 : 0);
  st.bind(4, options.is_income_source ? 1 : 0);
  st.exec();
  // The new row's id is read from the connection before commit, inside the same scope as the
  // insert.
  const std::int64_t id = db.getLastInsertRowid();
  scope.commit();
  return id;
}

std::vector<PayeeRow> list_payees(Db& db, const ListPayeesOptions& options) {
  std::string where;
  // An unknown role string throws rather than quietly listing every payee.
  if (options.role) {
    if (*options.role == ROLE_SUPPLIER) {
      where = " WHERE p.is_supplier = 1";
    } else if (*options.role == ROLE_INCOME) {
      where = " WHERE p.is_income_source = 1";
    } else {
      throw Error("role must be 'supplier' or 'income', got " + hb::quoted(*options.role));
    }
  }
  // One grouped pass over the payee index rather than a count per payee.
  SQLite::Statement st(db,
                       "SELECT p.id, p.name, p.category_id, p.is_supplier, p.is_income_source, "
                       "COALESCE(c.n, 0) AS tx_count FROM payees p LEFT JOIN "
                       "(SELECT payee_id, COUNT(*) AS n FROM transactions WHERE payee_id IS NOT NULL "
                       "GROUP BY payee_id) c ON c.payee_id = p.id" +
                           where + " ORDER BY p.name COLLATE NOCASE, p.id");
  // The left join with COALESCE gives payees that no transaction names a count of 0; ordering by
  // id after the case-blind name keeps the order fixed.
  std::vector<PayeeRow> result;
  while (st.executeStep()) {
    PayeeRow row;
    read_into(st, row);
    row.tx_count = st.getColumn("tx_count").getInt64();
    result.push_back(std::move(row));
  }
  return result;
}

// With both flags set, the combined label is returned; with neither, an em dash is returned.
std::string role_label(bool is_supplier, bool is_income_source) {
  if (is_supplier && is_income_source) return "Supplier & income";
  if (is_supplier) return "Supplier";
  if (is_income_source) return "Income source";
  return "\u2014";
}

std::string role_label(const Payee& payee) { return role_label(payee.is_supplier, payee.is_income_source); }

void set_supplier(Db& db, std::int64_t payee_id, bool flag) {
  set_flag(db, payee_id, "UPDATE payees SET is_supplier = ? WHERE id = ?", flag);
}

void set_income_source(Db& db, std::int64_t payee_id, bool flag) {
  set_flag(db, payee_id, "UPDATE payees SET is_income_source = ? WHERE id = ?", flag);
}

// Existence is checked before the name, so an unknown id is reported even when the new name is
// also bad.
void rename_payee(Db& db, std::int64_t payee_id, std::string_view name) {
  (void)require_payee(db, payee_id);
  const std::string trimmed = require_name(name);
  require_free_name(db, trimmed, payee_id);

  WriteScope scope(db);
  SQLite::Statement st(db, "UPDATE payees SET name = ? WHERE id = ?");
  st.bind(1, trimmed);
  st.bind(2, payee_id);
  st.exec();
  scope.commit();
}

// The category is checked only when one is given; an absent one binds NULL and clears the default.
void set_default_category(Db& db, std::int64_t payee_id, std::optional<std::int64_t> category_id) {
  (void)require_payee(db, payee_id);
  if (category_id) (void)_require_category(db, *category_id);

  WriteScope scope(db);
  SQLite::Statement st(db, "UPDATE payees SET category_id = ? WHERE id = ?");
  bind_opt(st, 1, category_id);
  st.bind(2, payee_id);
  st.exec();
  scope.commit();
}

// One count per table, each by payee id; transaction rows are counted whether void or not.
PayeeUses payee_uses(Db& db, std::int64_t payee_id) {
  return {
      .transactions = int_for_id(db, "SELECT COUNT(*) FROM transactions WHERE payee_id = ?", payee_id),
      .schedules = int_for_id(db, "SELECT COUNT(*) FROM schedules WHERE payee_id = ?", payee_id),
      .import_rules = int_for_id(db, "SELECT COUNT(*) FROM import_rules WHERE payee_id = ?", payee_id),
  };
}

// For example, 3 transactions, 0 schedules and 2 import rules give "3 transactions and 2 import
// rules". Commas separate the parts and " and " goes before the last. All zero gives an empty
// string.
std::string uses_text(const PayeeUses& uses) {
  std::vector<std::string> parts;
  const auto add = [&parts](std::int64_t n, const char* one, const char* many) {
    if (n > 0) parts.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
  };
  add(uses.transactions, "transaction", "transactions");
  add(uses.schedules, "recurring schedule", "recurring schedules");
  add(uses.import_rules, "import rule", "import rules");
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

DeletePayeeResult delete_payee(Db& db, std::int64_t payee_id, const DeletePayeeOptions& options) {
  const Payee payee = require_payee(db, payee_id);
  // The takeover payee must exist before the check against itself runs, so an unknown target is
  // reported first.
  if (options.reassign_to) {
    (void)require_payee(db, *options.reassign_to);
    // Moving rows onto the payee being deleted would leave them pointing nowhere.
    if (*options.reassign_to == payee_id)
      throw Error("A payee cannot take over its own transactions \u2014 pick another.");
  }

  // Uses are counted before the scope opens; without a takeover payee, any use at all refuses the
  // delete with the list of what names it.
  const PayeeUses uses = payee_uses(db, payee_id);
  if (!options.reassign_to && uses.any()) {
    throw Error(hb::quoted(payee.name) + " is used by " + uses_text(uses) +
                " \u2014 choose another payee to take them over.");
  }

  WriteScope scope(db);
  DeletePayeeResult result;
  if (options.reassign_to) {
    // ?1 is the payee being deleted and ?2 the one taking over; the counts exec_for_ids returns go
    // into the result. An unused payee given a takeover payee is simply deleted with zero counts.
    const std::int64_t to = *options.reassign_to;
    result.moved =
        exec_for_ids(db, "UPDATE transactions SET payee_id = ?2 WHERE payee_id = ?1", payee_id, to);
    result.schedules =
        exec_for_ids(db, "UPDATE schedules SET payee_id = ?2 WHERE payee_id = ?1", payee_id, to);
    result.import_rules =
        exec_for_ids(db, "UPDATE import_rules SET payee_id = ?2 WHERE payee_id = ?1", payee_id, to);
  }
  // The delete shares the moves' scope, so it is committed together with them.
  SQLite::Statement st(db, "DELETE FROM payees WHERE id = ?");
  st.bind(1, payee_id);
  st.exec();
  scope.commit();
  return result;
}

}  // namespace hb::ledger
