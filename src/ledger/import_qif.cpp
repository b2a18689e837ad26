/*
 * Reads a QIF export in two ways: plan_qif_history parses only the header to describe each account
 * and suggest a live account of the same name, while import_qif_history parses every row, maps
 * each file account to a target and writes all rows inside one WriteScope. The Categories and
 * Payees caches load their tables once and create missing entries as rows need them. A transfer
 * between two accounts of the file is written and promoted from whichever side comes first, and
 * the awaited map then swallows the matching row of the other account. An import record is
 * inserted before the rows so each can carry its id, and its counts are filled in at the end.
 */
#include "ledger/import_qif.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/error.h"
#include "ledger/import_parse.h"
#include "ledger/quote.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"

namespace hb::ledger {
namespace {

using import_detail::_fold_case;

// One entry of the QIF account-type table: the type as the file spells it, the ledger kind it
// becomes, and whether it is a liability, which also makes the importer store its amounts negated.
struct KindFor {
  const char* type;
  const char* kind;
  bool liability;
};
constexpr KindFor KINDS[] = {{"Bank", "current", false},
                             {"CCard", "credit", true},
                             {"Cash", "cash", false},
                             {"Oth A", "savings", false},
                             {"Oth L", "loan", true}};

// Compares with ASCII case folded, so "ccard" gives credit and liability; an unknown or empty type
// falls back to the first entry, a non-liability current account.
KindFor kind_for(std::string_view type) {
  for (const KindFor& k : KINDS) {
    if (_fold_case(k.type) == _fold_case(type)) return k;
  }
  return KINDS[0];
}

// A blank name suggests nothing; otherwise the unarchived account of that name, case ignored, with
// the lowest id when several share it.
std::optional<std::int64_t> live_account_named(Db& db, std::string_view name) {
  if (name.empty()) return std::nullopt;
  SQLite::Statement st(db,
                       "SELECT id FROM accounts WHERE name = ? COLLATE NOCASE AND archived = 0 ORDER BY id");
  st.bind(1, std::string(name));
  if (!st.executeStep()) return std::nullopt;
  return st.getColumn(0).getInt64();
}

bool is_liability(Db& db, std::int64_t account_id) {
  SQLite::Statement st(db, "SELECT is_liability FROM accounts WHERE id = ?");
  st.bind(1, account_id);
  // A target id missing from the table throws from inside the import's write scope, before any row
  // is written.
  if (!st.executeStep()) throw Error("no account with id " + std::to_string(account_id));
  return st.getColumn(0).getInt() != 0;
}

struct Whole {
  QifHead head;
  std::vector<std::vector<QifTransaction>> rows;  // per account
};

// Collects each transaction under its account index, growing the outer vector as read_qif reports
// higher indices, then sizes it to the header's account count so rows[i] exists, possibly empty,
// for every account i.
Whole read_whole(std::string_view bytes, const QifOptions& options) {
  Whole w;
  w.head = read_qif(bytes, options, [&](std::size_t account, QifTransaction& t) {
    if (w.rows.size() <= account) w.rows.resize(account + 1);
    w.rows[account].push_back(std::move(t));
  });
  w.rows.resize(w.head.accounts.size());
  return w;
}

// Categories by "Parent:Child" name, made on first use: a new top-level
// category takes its kind from the file's category list, else from the sign
// of the row that first names it; a sub-category takes its parent's.
class Categories {
 public:
  // income_ maps each listed category's folded full path to its income flag; ids_ maps (parent id,
  // folded name) to (id, kind) for every stored category, with 0 standing for no parent.
  Categories(Db& db, const std::vector<QifCategory>& listed) : db_(db) {
    for (const QifCategory& c : listed) income_[_fold_case(c.name)] = c.income;
    SQLite::Statement st(db, "SELECT id, parent_id, name, kind FROM categories ORDER BY id");
    while (st.executeStep()) {
      const std::int64_t parent =
          st.getColumn("parent_id").isNull() ? 0 : st.getColumn("parent_id").getInt64();
      ids_.emplace(std::make_pair(parent, _fold_case(st.getColumn("name").getString())),
                   std::make_pair(st.getColumn("id").getInt64(), st.getColumn("kind").getString()));
    }
  }

  // Walks the path one colon-separated segment at a time, each looked up under the previous
  // segment's id; blank segments are skipped, so "Food::Meals" is Food then Meals, and a path of
  // only blanks and colons gives nothing. Example: "Salary:Bonus" at +50000 with neither stored
  // nor listed makes Salary as income from the positive sign, then Bonus under it with the same
  // kind.
  std::optional<std::int64_t> id_for(const std::string& path, Pence pence) {
    if (path.empty()) return std::nullopt;
    std::int64_t parent = 0;
    std::string kind;
    std::size_t start = 0;
    std::optional<std::int64_t> id;
    // Using <= lets the last segment run with colon at size(); start then passes size() and the
    // loop ends.
    while (start <= path.size()) {
      std::size_t colon = path.find(':', start);
      if (colon == std::string::npos) colon = path.size();
      const std::string name(import_detail::_trim(std::string_view(path).substr(start, colon - start)));
      start = colon + 1;
      if (name.empty()) continue;
      const auto key = std::make_pair(parent, _fold_case(name));
      auto it = ids_.find(key);
      if (it == ids_.end()) {
        // kind is empty only until the first segment resolves, so only a new top-level category
        // consults the listed flag or the sign; zero pence counts as expense.
        if (kind.empty()) {
          const auto listed = income_.find(_fold_case(path.substr(0, colon)));
          kind = (listed != income_.end() ? listed->second : pence > 0) ? "income" : "expense";
        }
        const std::int64_t made = create_category(
            db_, name, kind, {.parent_id = parent == 0 ? std::nullopt : std::optional<std::int64_t>(parent)});
        ++created;
        it = ids_.emplace(key, std::make_pair(made, kind)).first;
      }
      id = it->second.first;
      // Carried down so a sub-category created next takes this category's kind.
      kind = it->second.second;
      parent = *id;
    }
    return id;
  }

  std::int64_t created = 0;

 private:
  Db& db_;
  std::map<std::string, bool> income_;
  std::map<std::pair<std::int64_t, std::string>, std::pair<std::int64_t, std::string>> ids_;
};

class Payees {
 public:
  // Reading newest first means that when folded names collide, the lowest id is written last and
  // wins, the same choice find_payee makes.
  explicit Payees(Db& db) : db_(db) {
    SQLite::Statement st(db, "SELECT id, name FROM payees ORDER BY id DESC");
    while (st.executeStep())
      ids_[_fold_case(st.getColumn("name").getString())] = st.getColumn("id").getInt64();
  }
  // Names are folded but not trimmed; a new payee is inserted as given and cached so later rows
  // reuse it.
  std::optional<std::int64_t> id_for(const std::string& name) {
    if (name.empty()) return std::nullopt;
    const std::string key = _fold_case(name);
    if (const auto it = ids_.find(key); it != ids_.end()) return it->second;
    SQLite::Statement st(db_, "INSERT INTO payees (name) VALUES (?)");
    st.bind(1, name);
    st.exec();
    return ids_[key] = db_.getLastInsertRowid();
  }

 private:
  Db& db_;
  std::map<std::string, std::int64_t> ids_;
};

}  // namespace

// The callback drops every row, so only the header's accounts, counts and totals are kept; nothing
// is written.
QifHistoryPlan plan_qif_history(Db& db, std::string_view bytes, const QifOptions& options) {
  const QifHead head = read_qif(bytes, options, [](std::size_t, QifTransaction&) {});
  QifHistoryPlan plan{.order = head.order, .order_from_file = head.order_from_file};
  for (const QifAccount& a : head.accounts) {
    const KindFor k = kind_for(a.type);
    plan.accounts.push_back({.name = a.name,
                             .type = a.type,
                             .transactions = a.transactions,
                             .closing_sum = a.total,
                             .kind = k.kind,
                             .is_liability = k.liability,
                             .account_id = live_account_named(db, a.name)});
  }
  return plan;
}

QifHistoryResult import_qif_history(Db& db, std::string_view bytes, const std::vector<QifTarget>& targets,
                                    const QifOptions& options, std::string_view filename) {
  // Every row is parsed before anything is written, so a parse error leaves the database
  // untouched.
  Whole whole = read_whole(bytes, options);
  const auto& accounts = whole.head.accounts;
  if (targets.size() != accounts.size()) {
    throw Error("the file holds " + std::to_string(accounts.size()) + " account(s) but " +
                std::to_string(targets.size()) + " were mapped");
  }
  QifHistoryResult result;
  WriteScope scope(db);
  // Accounts first: a transfer needs both of its ends.
  std::vector<bool> liability;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const QifTarget& target = targets[i];
    std::int64_t id = 0;
    if (target.account_id) {
      id = *target.account_id;
      liability.push_back(is_liability(db, id));
    } else {
      const KindFor k = kind_for(accounts[i].type);
      // The name falls back from the target's, to the file's, to a fixed label.
      std::string name = !target.new_name.empty()    ? target.new_name
                         : !accounts[i].name.empty() ? accounts[i].name
                                                     : std::string("Imported account");
      id = create_account(
          db, name,
          {.kind = target.new_kind.empty() ? k.kind : target.new_kind, .is_liability = k.liability});
      liability.push_back(k.liability);
      ++result.accounts_created;
    }
    result.account_ids.push_back(id);
  }
  // Two file accounts aimed at one ledger account are refused; the check runs inside the write
  // scope, before any row is written.
  for (std::size_t i = 0; i < result.account_ids.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (result.account_ids[i] == result.account_ids[j]) {
        throw Error(hb::quoted(accounts[i].name) + " and " + hb::quoted(accounts[j].name) +
                    " are mapped to the same account");
      }
    }
  }
  // lines counts every transaction of the file, second transfer legs included, while inserted
  // later counts only rows actually written.
  std::int64_t lines = 0;
  for (const auto& rows : whole.rows) lines += static_cast<std::int64_t>(rows.size());
  {
    SQLite::Statement st(
        db,
        "INSERT INTO imports (filename, source, lines, inserted, matched, duplicate, account_id) "
        "VALUES (?, 'qif', ?, 0, 0, 0, ?)");
    st.bind(1, std::string(filename));
    st.bind(2, lines);
    // The record is tied to the first target account.
    st.bind(3, result.account_ids.front());
    st.exec();
    result.import_id = db.getLastInsertRowid();
  }
  // Folded file account names to their index; emplace keeps the first when names collide, and an
  // unnamed account can never be a transfer's other side.
  std::map<std::string, std::size_t> index_by_name;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    if (!accounts[i].name.empty()) index_by_name.emplace(_fold_case(accounts[i].name), i);
  }
  Categories categories(db, whole.head.categories);
  Payees payees(db);
  // Transfers written from one side and still to be met on the other:
  // (from, to, date, amount as the other side writes it) → how many.
  using Side = std::tuple<std::size_t, std::size_t, std::string, Pence>;
  std::map<Side, int> awaited;
  // The same for a transfer that is one part of a split row: its other side
  // is written as a plain row, since the part is not a row of its own.
  std::map<Side, int> split_parts;
  std::int64_t matched = 0;
  // Known before any row is written: the other side may come first in the file.
  for (std::size_t a = 0; a < accounts.size(); ++a) {
    // The key holds the split amount negated, as the other account's plain row writes it: a part
    // of -3000 to Savings is awaited there as +3000.
    for (const QifTransaction& t : whole.rows[a]) {
      for (const QifSplit& s : t.splits) {
        if (!s.transfer_account) continue;
        const auto it = index_by_name.find(_fold_case(*s.transfer_account));
        if (it != index_by_name.end() && it->second != a)
          ++split_parts[{a, it->second, t.date, neg_pence(s.pence)}];
      }
    }
  }

  for (std::size_t a = 0; a < accounts.size(); ++a) {
    const std::int64_t account_id = result.account_ids[a];
    for (QifTransaction& t : whole.rows[a]) {
      std::optional<std::size_t> other;
      if (t.transfer_account) {
        const auto it = index_by_name.find(_fold_case(*t.transfer_account));
        if (it != index_by_name.end() && it->second != a) other = it->second;
      }
      // A plain transfer row first checks whether the other account already wrote this pair under
      // (its index, this index, date, its amount negated). Example: Checking writes -5000 to
      // Savings and records 5000; Savings' +5000 from Checking then finds the count, decrements it
      // and is skipped.
      if (other && t.splits.empty()) {
        auto& waiting = awaited[{*other, a, t.date, t.pence}];
        if (waiting > 0) {
          --waiting;  // the pair was written from the other side
          continue;
        }
        // Mirrors a split part in the other account: the row is still written, but as a plain row,
        // not promoted, since the part has no row of its own to pair with.
        auto& part = split_parts[{*other, a, t.date, t.pence}];
        if (part > 0) {
          --part;
          other.reset();
        }
      }
      // Liability accounts store amounts negated; the pairing keys keep the file's sign, so this
      // does not affect matching.
      const Pence stored = liability[a] ? neg_pence(t.pence) : t.pence;
      // An opening-balance line carries no payee and a fixed memo.
      NewTransaction row{.payee_id = payees.id_for(t.opening_balance ? std::string() : t.payee),
                         .memo = t.opening_balance ? std::optional<std::string>("Opening balance")
                                 : t.memo.empty()  ? std::nullopt
                                                   : std::optional<std::string>(t.memo),
                         .import_id = result.import_id};
      // A split whose parts all name categories is kept as parts; one with a
      // transfer or a blank part is written whole, uncategorised.
      std::vector<std::optional<std::int64_t>> parts;
      // Each part's category is looked up, and created if missing, before the split is judged, so
      // a split that fails can still leave new categories behind.
      for (const QifSplit& s : t.splits) {
        parts.push_back(s.transfer_account ? std::nullopt : categories.id_for(s.category, s.pence));
      }
      const bool split_ok = !parts.empty() && std::all_of(parts.begin(), parts.end(),
                                                          [](const auto& p) { return p.has_value(); });
      // A one-part split is written as a single categorised row rather than as a split.
      if (split_ok && parts.size() > 1) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
          const Pence part = t.splits[i].pence;
          row.splits.push_back({*parts[i], liability[a] ? neg_pence(part) : part});
        }
      } else if (split_ok) {
        row.category_id = parts.front();
      } else if (t.splits.empty() && !t.transfer_account) {
        row.category_id = categories.id_for(t.category, t.pence);
      }
      // matched counts rows that received a category or splits, for the import record.
      if (row.category_id || !row.splits.empty()) ++matched;
      const std::int64_t id = add_transaction(db, account_id, t.date, stored, row);
      ++result.rows;
      // After promotion the pair is recorded under (this, other, date, negated file amount), the
      // key the other account's row will look up.
      if (other && t.splits.empty()) {
        (void)promote_to_transfer(db, id, result.account_ids[*other]);
        ++awaited[{a, *other, t.date, neg_pence(t.pence)}];
        ++result.transfers;
      }
    }
  }
  result.categories_created = categories.created;
  {
    // inserted and matched were written as zero up front and are filled in once every row is
    // written.
    SQLite::Statement st(db, "UPDATE imports SET inserted = ?, matched = ? WHERE id = ?");
    st.bind(1, result.rows);
    st.bind(2, matched);
    st.bind(3, result.import_id);
    st.exec();
  }
  scope.commit();
  return result;
}

}  // namespace hb::ledger
