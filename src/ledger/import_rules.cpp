/*
 * Stores and lists import rules in the import_rules table, finds or creates payees by trimmed,
 * case-ignored name, and matches parsed statement rows against the rules. add_rule validates its
 * input and any referenced ids before opening a write scope, and list_rules fixes the order in
 * which rules are consulted. RuleBook loads that list once with each text normalised, and match
 * returns the first rule whose text occurs in the row's normalised payee or memo. rule_match
 * builds a fresh RuleBook, and so runs the query, on every call.
 */
#include "ledger/import_rules.h"

#include "ledger/error.h"
#include "ledger/payees.h"

namespace hb::ledger {
namespace {

using import_detail::_norm;
using import_detail::_trim;

// table_sql must select by a single bound id; any row found counts as existing, and none throws a
// message naming what and the id.
void require_exists(Db& db, const char* table_sql, const char* what, std::int64_t id) {
  SQLite::Statement st(db, table_sql);
  st.bind(1, id);
  if (!st.executeStep()) throw Error(std::string("no ") + what + " with id " + std::to_string(id));
}

}  // namespace

std::int64_t add_rule(Db& db, std::string_view match_text, std::optional<std::int64_t> category_id,
                      const AddRuleOptions& options) {
  // Only the exact strings memo and payee are accepted, case included.
  if (options.match_field != RULE_FIELD_MEMO && options.match_field != RULE_FIELD_PAYEE) {
    throw Error("match_field must be 'memo' or 'payee'");
  }
  // Whitespace-only text is refused once trimmed.
  const std::string text(_trim(match_text));
  if (text.empty()) throw Error("match_text is required");
  // Named here rather than left to the database's reference check, whose
  // own message means nothing to a user.
  if (category_id) require_exists(db, "SELECT 1 FROM categories WHERE id = ?", "category", *category_id);
  if (options.payee_id) require_exists(db, "SELECT 1 FROM payees WHERE id = ?", "payee", *options.payee_id);

  // All checks run before the write scope opens, so a refused rule writes nothing.
  WriteScope scope(db);
  SQLite::Statement st(db,
                       "INSERT INTO import_rules (match_field, match_text, category_id, payee_id, priority) "
                       "VALUES (?, ?, ?, ?, ?)");
  st.bind(1, options.match_field);
  st.bind(2, text);
  bind_opt(st, 3, category_id);
  bind_opt(st, 4, options.payee_id);
  st.bind(5, options.priority);
  st.exec();
  const std::int64_t id = db.getLastInsertRowid();
  scope.commit();
  return id;
}

// Priority descending, then id ascending; RuleBook keeps this order, so it decides which rule wins
// when several match.
std::vector<ImportRule> list_rules(Db& db) {
  SQLite::Statement st(
      db,
      "SELECT id, match_field, match_text, category_id, payee_id, priority FROM import_rules "
      "ORDER BY priority DESC, id ASC");
  std::vector<ImportRule> rules;
  while (st.executeStep()) {
    rules.push_back({
        .id = st.getColumn("id").getInt64(),
        .match_field = st.getColumn("match_field").getString(),
        .match_text = st.getColumn("match_text").getString(),
        .category_id = opt_int(st.getColumn("category_id")),
        .payee_id = opt_int(st.getColumn("payee_id")),
        .priority = st.getColumn("priority").getInt64(),
    });
  }
  return rules;
}

// Deletes by id without checking how many rows went.
void delete_rule(Db& db, std::int64_t rule_id) {
  WriteScope scope(db);
  SQLite::Statement st(db, "DELETE FROM import_rules WHERE id = ?");
  st.bind(1, rule_id);
  st.exec();
  scope.commit();
}

std::optional<ImportRule> rule_match(Db& db, const ParsedRow& row) {
  const import_detail::RuleBook book(db);
  if (const ImportRule* rule = book.match(row)) return *rule;
  return std::nullopt;
}

// The lowest id wins when several payees share the name ignoring case.
std::optional<std::int64_t> find_payee(Db& db, std::string_view name) {
  const std::string trimmed(_trim(name));
  if (trimmed.empty()) return std::nullopt;
  SQLite::Statement st(db, "SELECT id FROM payees WHERE name = ? COLLATE NOCASE ORDER BY id LIMIT 1");
  st.bind(1, trimmed);
  if (st.executeStep()) return st.getColumn("id").getInt64();
  return std::nullopt;
}

std::optional<std::int64_t> get_or_create_payee(Db& db, std::string_view name) {
  const std::string trimmed(_trim(name));
  if (trimmed.empty()) return std::nullopt;
  // Looked up first so an existing payee, whatever its stored case, is reused; a new one is
  // created with the trimmed name.
  if (const auto found = find_payee(db, trimmed)) return found;
  return create_payee(db, trimmed);
}

namespace import_detail {

// Each rule is paired with its normalised text so match does not normalise it again for each row.
RuleBook::RuleBook(Db& db) {
  for (ImportRule& rule : list_rules(db)) {
    std::string norm = _norm(rule.match_text);
    rules_.emplace_back(std::move(rule), std::move(norm));
  }
}

const ImportRule* RuleBook::match(const ParsedRow& row) const {
  if (rules_.empty()) return nullptr;
  // Both cells are normalised once per row, not once per rule.
  const std::string memo = _norm(row.text(Field::memo));
  const std::string payee = _norm(row.text(Field::payee));
  for (const auto& [rule, text] : rules_) {
    if (text.empty()) continue;  // an empty text would match everything
    // Any field other than payee reads the memo.
    const std::string& cell = rule.match_field == RULE_FIELD_PAYEE ? payee : memo;
    if (cell.find(text) != std::string::npos) return &rule;
  }
  return nullptr;
}

}  // namespace import_detail
}  // namespace hb::ledger
