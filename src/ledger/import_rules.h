#pragma once
// Auto-categorisation rules for statement import, and the payee look-up the
// importer shares with the screens. No screen maintains rules: these
// operations are the only way to add, list and remove them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledger/db.h"
#include "ledger/import_parse.h"

namespace hb::ledger {

inline constexpr std::string_view RULE_FIELD_MEMO = "memo";
inline constexpr std::string_view RULE_FIELD_PAYEE = "payee";

struct ImportRule {
  std::int64_t id = 0;
  std::string match_field = {};  // "memo" or "payee"
  std::string match_text = {};
  std::optional<std::int64_t> category_id = std::nullopt;
  std::optional<std::int64_t> payee_id = std::nullopt;  // stored, not used by the import
  std::int64_t priority = 0;
};

struct AddRuleOptions {
  std::string match_field = std::string(RULE_FIELD_MEMO);
  std::optional<std::int64_t> payee_id = std::nullopt;
  std::int64_t priority = 0;
};

// Returns the new rule's id. The match text is stored trimmed.
std::int64_t add_rule(Db& db, std::string_view match_text,
                      std::optional<std::int64_t> category_id = std::nullopt,
                      const AddRuleOptions& options = {});

// Highest priority first, then the older rule first.
[[nodiscard]] std::vector<ImportRule> list_rules(Db& db);

// Removing a rule that does not exist is not an error.
void delete_rule(Db& db, std::int64_t rule_id);

// The first rule, in list_rules order, whose normalised text occurs in the
// normalised cell it names (the payee cell only: a payee rule never looks at
// the memo). Nothing when no rule matches.
[[nodiscard]] std::optional<ImportRule> rule_match(Db& db, const ParsedRow& row);

// The id of the payee named `name` (trimmed, ASCII case ignored), created
// when there is none; nothing for a blank name.
std::optional<std::int64_t> get_or_create_payee(Db& db, std::string_view name);
// The same look-up without creating: absent when no payee has that name.
[[nodiscard]] std::optional<std::int64_t> find_payee(Db& db, std::string_view name);

namespace import_detail {

// The rules read once, in the order they are consulted, each match text
// normalised once, so planning a long statement costs one query.
class RuleBook {
 public:
  explicit RuleBook(Db& db);
  [[nodiscard]] const ImportRule* match(const ParsedRow& row) const;

 private:
  std::vector<std::pair<ImportRule, std::string>> rules_ = {};
};

}  // namespace import_detail
}  // namespace hb::ledger
