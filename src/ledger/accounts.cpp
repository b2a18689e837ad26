/*
 * Keeps ledger accounts in an SQLite table through SQLiteCpp: it validates and writes accounts,
 * reads them back in a fixed order, and derives balances, totals and the grouped home listing. A
 * balance is the opening balance plus the sum of the account's normal transactions. home_rows
 * pairs each account with that balance and its held amount, and totals_of and grouped_of both work
 * from those rows. Each write checks its input first and then runs inside a WriteScope that is
 * committed only after the statement succeeds. Groups are just a text column on accounts, so
 * renaming or deleting one updates every account that carries it.
 */
#include "ledger/accounts.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <tuple>

#include "ledger/category_label_sql.h"
#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/transactions.h"
#include "ledger/trim.h"

namespace hb::ledger {
namespace {

// Ends in a space so that WHERE and ORDER BY clauses can be appended; read_account reads the
// columns by these names.
constexpr const char* kSelectAccount =
    "SELECT id, name, kind, group_name, is_liability, opening_balance_pence, colour, archived, created_at, "
    "updated_at FROM accounts ";

using detail::trim;

// Casting through unsigned char keeps std::tolower defined for bytes above 127.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

Account read_account(SQLite::Statement& st) {
  Account a;
  a.id = st.getColumn("id").getInt64();
  a.name = st.getColumn("name").getString();
  a.kind = st.getColumn("kind").getString();
  a.group_name = opt_text(st.getColumn("group_name"));
  a.is_liability = st.getColumn("is_liability").getInt() != 0;
  a.opening_balance_pence = st.getColumn("opening_balance_pence").getInt64();
  a.colour = opt_text(st.getColumn("colour"));
  a.archived = st.getColumn("archived").getInt() != 0;
  a.created_at = st.getColumn("created_at").getString();
  a.updated_at = st.getColumn("updated_at").getString();
  return a;
}

std::string require_name(std::string_view name) {
  std::string trimmed = trim(name);
  if (trimmed.empty()) throw Error("account name cannot be blank");
  return trimmed;
}

void require_kind(std::string_view kind) {
  if (!is_known_kind(kind)) throw Error("unknown account kind: " + hb::quoted(kind));
}

// Names stay taken for the life of the ledger, archived accounts included.
void require_free_name(Db& db, const std::string& name, std::optional<std::int64_t> except_id) {
  // NOCASE makes Cash and cash collide. id IS NOT ? leaves out the account being edited; when no
  // id is given, as on creation, every account is checked.
  SQLite::Statement st(db, "SELECT 1 FROM accounts WHERE name = ? COLLATE NOCASE AND id IS NOT ? LIMIT 1");
  st.bind(1, name);
  bind_opt(st, 2, except_id);
  if (st.executeStep()) throw Error("an account named " + hb::quoted(name) + " already exists");
}

void require_account(Db& db, std::int64_t account_id) {
  SQLite::Statement st(db, "SELECT 1 FROM accounts WHERE id = ?");
  st.bind(1, account_id);
  if (!st.executeStep()) throw Error("no account with id " + std::to_string(account_id));
}

}  // namespace

// A known code takes its label. An unlisted code has underscores turned into spaces, its first
// character upper-cased and the rest lower-cased, so an unlisted HOME_LOAN becomes Home loan. An
// empty code gives an empty string.
std::string kind_label(std::string_view kind) {
  if (kind.empty()) return {};
  for (const auto& k : KIND_LABELS) {
    if (k.code == kind) return std::string(k.label);
  }
  std::string out(kind);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i] == '_' ? ' ' : out[i]);
    out[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  return out;
}

bool is_known_kind(std::string_view kind) {
  return std::any_of(KIND_LABELS.begin(), KIND_LABELS.end(),
                     [&](const AccountKind& k) { return k.code == kind; });
}

// A liability's balance is negated to give what is held, so a balance of 12000 gives -12000; an
// asset's balance passes through unchanged.
Pence held_pence(Pence balance_pence, bool is_liability) {
  return is_liability ? neg_pence(balance_pence) : balance_pence;
}

// Assets sort before liabilities and ungrouped accounts before grouped ones, then accounts sort by
// name ignoring case, with id breaking ties.
std::vector<Account> list_accounts(Db& db, const Listing& listing) {
  SQLite::Statement st(db, std::string(kSelectAccount) +
                               (listing.include_archived ? "" : "WHERE archived = 0 ") +
                               "ORDER BY is_liability, COALESCE(group_name, ''), name COLLATE NOCASE, id");
  std::vector<Account> out;
  while (st.executeStep()) out.push_back(read_account(st));
  return out;
}

std::map<std::int64_t, Pence> balance_map(Db& db, const Listing& listing) {
  // The status test sits in the ON clause so that accounts with no normal transactions still
  // appear, with movement 0; in WHERE it would drop them. An opening balance of 10000 with normal
  // amounts of 500 and -2000 gives 8500.
  SQLite::Statement st(
      db,
      std::string("SELECT a.id AS id, a.opening_balance_pence AS opening, COALESCE(SUM(t.amount_pence), 0) "
                  "AS movement FROM accounts a LEFT JOIN transactions t "
                  "ON t.account_id = a.id AND t.status = 'normal' ") +
          (listing.include_archived ? "" : "WHERE a.archived = 0 ") + "GROUP BY a.id");
  std::map<std::int64_t, Pence> out;
  while (st.executeStep())
    out[st.getColumn("id").getInt64()] =
        add_pence(st.getColumn("opening").getInt64(), st.getColumn("movement").getInt64());
  return out;
}

std::vector<HomeRow> home_rows(Db& db, const Listing& listing) {
  const auto balances = balance_map(db, listing);
  std::vector<HomeRow> rows;
  // Accounts come from list_accounts, so the rows keep its order; an account that is absent from
  // balances gets 0.
  for (auto& account : list_accounts(db, listing)) {
    HomeRow row;
    static_cast<Account&>(row) = std::move(account);
    const auto it = balances.find(row.id);
    row.balance_pence = it == balances.end() ? 0 : it->second;
    row.held_pence = held_pence(row.balance_pence, row.is_liability);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Liability balances sum into owed and all others into assets. liabilities is owed negated and net
// is assets minus owed, so assets of 50000 and owed of 12000 give liabilities of -12000 and net of
// 38000.
Totals totals_of(const std::vector<HomeRow>& rows) {
  Totals t;
  for (const auto& row : rows) {
    Pence& total = row.is_liability ? t.owed : t.assets;
    total = add_pence(total, row.balance_pence);
  }
  t.liabilities = neg_pence(t.owed);
  t.net = sub_pence(t.assets, t.owed);
  return t;
}

Totals totals(Db& db) { return totals_of(home_rows(db)); }

std::vector<Section> grouped_of(std::vector<HomeRow> rows) {
  std::vector<HomeRow> assets;
  std::vector<HomeRow> owed;
  for (auto& row : rows) (row.is_liability ? owed : assets).push_back(std::move(row));
  std::vector<Section> sections;
  for (auto* part : {&assets, &owed}) {
    if (part->empty()) continue;
    // Within each section rows sort by kind code, then by name ignoring ASCII case; the stable
    // sort keeps list_accounts order for ties. Assets come first, and an empty section is left
    // out.
    std::stable_sort(part->begin(), part->end(), [](const HomeRow& a, const HomeRow& b) {
      return std::forward_as_tuple(a.kind, ascii_lower(a.name)) <
             std::forward_as_tuple(b.kind, ascii_lower(b.name));
    });
    sections.push_back({std::string(part == &assets ? ASSET_LABEL : LIABILITY_LABEL), std::move(*part)});
  }
  return sections;
}

std::vector<Section> grouped(Db& db, const Listing& listing) { return grouped_of(home_rows(db, listing)); }

std::optional<Account> get_account(Db& db, std::int64_t account_id) {
  SQLite::Statement st(db, std::string(kSelectAccount) + "WHERE id = ?");
  st.bind(1, account_id);
  if (!st.executeStep()) return std::nullopt;
  return read_account(st);
}

std::optional<Account> get_raw(Db& db, std::string_view name) {
  // Matches names ignoring case and takes the lowest id when several match.
  SQLite::Statement st(db, std::string(kSelectAccount) + "WHERE name = ? COLLATE NOCASE ORDER BY id LIMIT 1");
  st.bind(1, std::string(name));
  if (!st.executeStep()) return std::nullopt;
  return read_account(st);
}

std::int64_t get_account_id_by_name(Db& db, std::string_view name) {
  const auto account = get_raw(db, name);
  if (!account) throw Error("no account named " + hb::quoted(name));
  return account->id;
}

std::vector<RecentTransaction> recent_transactions(Db& db, int limit) {
  // Newest date comes first, and a higher id comes first within a date. The LEFT JOINs keep
  // transactions whose account, payee or category row is missing, leaving NULL in that name
  // column.
  SQLite::Statement st(
      db,
      std::string(
          "SELECT t.id AS id, t.account_id AS account_id, t.date AS date, t.amount_pence AS amount_pence, "
          "t.payee_id AS payee_id, t.category_id AS category_id, t.memo AS memo, "
          "t.transfer_id AS transfer_id, t.status AS status, t.cleared AS cleared, "
          "t.import_id AS import_id, t.created_at AS created_at, t.updated_at AS updated_at, "
          "a.name AS account_name, p.name AS payee_name, ") +
          CATEGORY_LABEL_SQL +
          " AS category_name "
          "FROM transactions t "
          "LEFT JOIN accounts a ON a.id = t.account_id "
          "LEFT JOIN payees p ON p.id = t.payee_id "
          "LEFT JOIN categories c ON c.id = t.category_id "
          "ORDER BY t.date DESC, t.id DESC LIMIT ?");
  st.bind(1, limit);
  std::vector<RecentTransaction> out;
  while (st.executeStep()) {
    RecentTransaction r;
    static_cast<Transaction&>(r) = detail::read_transaction(st);
    r.account_name = opt_text(st.getColumn("account_name"));
    r.payee_name = opt_text(st.getColumn("payee_name"));
    r.category_name = opt_text(st.getColumn("category_name"));
    r.is_transfer = r.transfer_id.has_value();
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<std::string> group_names(Db& db, const Listing& listing) {
  // DISTINCT is case-sensitive, so Bank and bank both appear; the second ORDER BY term fixes their
  // order relative to each other.
  SQLite::Statement st(db,
                       std::string("SELECT DISTINCT group_name FROM accounts WHERE group_name IS NOT NULL ") +
                           (listing.include_archived ? "" : "AND archived = 0 ") +
                           "ORDER BY group_name COLLATE NOCASE, group_name");
  std::vector<std::string> out;
  while (st.executeStep()) out.push_back(st.getColumn("group_name").getString());
  return out;
}

bool group_exists(Db& db, std::string_view name) {
  // An exact, case-sensitive match that also counts archived accounts.
  SQLite::Statement st(db, "SELECT 1 FROM accounts WHERE group_name = ? LIMIT 1");
  st.bind(1, std::string(name));
  return st.executeStep();
}

std::int64_t create_account(Db& db, std::string_view name, const NewAccount& options) {
  // All checks run before the write scope opens, so rejected input starts no write.
  const std::string trimmed = require_name(name);
  require_kind(options.kind);
  require_free_name(db, trimmed, std::nullopt);
  require_negatable(options.opening_pence);  // a liability's balance is negated to be held

  WriteScope write(db);
  SQLite::Statement st(
      db,
      "INSERT INTO accounts (name, kind, group_name, is_liability, opening_balance_pence, colour) "
      "VALUES (?, ?, ?, ?, ?, ?)");
  st.bind(1, trimmed);
  st.bind(2, options.kind);
  bind_opt(st, 3, options.group);
  st.bind(4, options.is_liability ? 1 : 0);
  st.bind(5, options.opening_pence);
  bind_opt(st, 6, options.colour);
  st.exec();
  // The row id is read before commit, while the insert is still the connection's latest.
  const std::int64_t id = db.getLastInsertRowid();
  write.commit();
  return id;
}

void edit_account(Db& db, std::int64_t account_id, const AccountEdit& edit) {
  require_account(db, account_id);
  std::optional<std::string> name;
  if (edit.name) {
    name = require_name(*edit.name);
    require_free_name(db, *name, account_id);
  }
  if (edit.kind) require_kind(*edit.kind);
  if (edit.opening_pence) require_negatable(*edit.opening_pence);
  // A group or colour given as an empty string is stored as NULL.
  auto empty_is_absent = [](const std::optional<std::string>& v) {
    return v && !v->empty() ? v : std::optional<std::string>{};
  };
  const auto group = empty_is_absent(edit.group);
  const auto colour = empty_is_absent(edit.colour);

  // Fixed column names only; every value is bound.
  std::string sets;
  auto add = [&sets](const char* column) { sets += std::string(column) + " = ?, "; };
  if (name) add("name");
  if (edit.kind) add("kind");
  if (edit.group) add("group_name");
  if (edit.is_liability) add("is_liability");
  if (edit.opening_pence) add("opening_balance_pence");
  if (edit.colour) add("colour");
  // When no field is given the method returns without writing, so updated_at is left unchanged.
  if (sets.empty()) return;

  WriteScope write(db);
  SQLite::Statement st(db, "UPDATE accounts SET " + sets + "updated_at = datetime('now') WHERE id = ?");
  // Binding follows the same order in which the columns were added. With only name and colour
  // given, the SET list reads name = ?, colour = ?, so name binds to 1, colour to 2 and the id to
  // 3.
  int i = 1;
  if (name) st.bind(i++, *name);
  if (edit.kind) st.bind(i++, *edit.kind);
  if (edit.group) bind_opt(st, i++, group);
  if (edit.is_liability) st.bind(i++, *edit.is_liability ? 1 : 0);
  if (edit.opening_pence) st.bind(i++, *edit.opening_pence);
  if (edit.colour) bind_opt(st, i++, colour);
  st.bind(i, account_id);
  st.exec();
  write.commit();
}

// Always sets updated_at, even when the flag already had the requested value.
void archive_account(Db& db, std::int64_t account_id, bool archived) {
  require_account(db, account_id);
  WriteScope write(db);
  SQLite::Statement st(db, "UPDATE accounts SET archived = ?, updated_at = datetime('now') WHERE id = ?");
  st.bind(1, archived ? 1 : 0);
  st.bind(2, account_id);
  st.exec();
  write.commit();
}

std::int64_t rename_group(Db& db, std::string_view old_name, std::string_view new_name) {
  // Only the new name is trimmed; old_name must match exactly, including case. An unchanged name
  // returns 0 without writing. Otherwise the method returns the count of accounts moved, and
  // renaming to a name already in use merges the two groups.
  const std::string trimmed = trim(new_name);
  if (trimmed.empty()) throw Error("group name cannot be blank");
  if (old_name == trimmed) return 0;
  WriteScope write(db);
  SQLite::Statement st(db, "UPDATE accounts SET group_name = ? WHERE group_name = ?");
  st.bind(1, trimmed);
  st.bind(2, std::string(old_name));
  const int changed = st.exec();
  write.commit();
  return changed;
}

std::int64_t delete_group(Db& db, std::string_view name) {
  // Ungroups every account in the group and returns how many changed; an unknown name changes
  // none.
  WriteScope write(db);
  SQLite::Statement st(db, "UPDATE accounts SET group_name = NULL WHERE group_name = ?");
  st.bind(1, std::string(name));
  const int changed = st.exec();
  write.commit();
  return changed;
}

}  // namespace hb::ledger
