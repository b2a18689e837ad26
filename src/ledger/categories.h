#pragma once
// Income and expense categories: the classification behind transactions,
// split parts, payee defaults and budgets. A category's kind is fixed when it
// is made, because reports decide income and expense by it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"

namespace hb::ledger {

inline constexpr std::array<std::string_view, 2> VALID_KINDS = {"income", "expense"};

struct Category {
  std::int64_t id = 0;
  std::optional<std::int64_t> parent_id = std::nullopt;  // absent for a top-level category
  std::string name = {};
  std::string kind = {};  // "income" or "expense"
  // What the user sees and picks: "Household › Fuel" for a sub-category, the
  // name alone at the top level. Two categories never share a label.
  std::string label = {};
};

// Between a parent's name and its sub-category's in a label.
inline constexpr std::string_view LABEL_SEPARATOR = " \xE2\x80\xBA ";

struct CreateCategoryOptions {
  std::optional<std::int64_t> parent_id = std::nullopt;
};

struct ListCategoriesOptions {
  std::optional<std::string> kind = std::nullopt;
};

struct NameTakenOptions {
  std::optional<std::int64_t> exclude_id = std::nullopt;
};

// What names a category. The first four are what a user moves off a category
// by merging; schedules, import rules and sub-categories also keep it from
// being deleted.
struct References {
  std::int64_t transactions = 0;
  std::int64_t tx_splits = 0;
  std::int64_t payees = 0;
  std::int64_t budgets = 0;
  std::int64_t schedules = 0;
  std::int64_t import_rules = 0;
  std::int64_t sub_categories = 0;
};

// What a merge moved onto the target. A source budget dropped because the
// target already had one for its period is not counted.
struct MergeCounts {
  std::int64_t transactions = 0;
  std::int64_t splits = 0;
  std::int64_t payees = 0;
  std::int64_t budgets = 0;
  std::int64_t schedules = 0;
  std::int64_t import_rules = 0;
};

// What a merge moved, for the user: "2 transaction(s), 1 split(s)", or
// "nothing else". With `followers`, the schedules and import rules too.
[[nodiscard]] std::string merge_moved_text(const MergeCounts& counts, bool followers);

[[nodiscard]] std::optional<Category> get_category(Db& db, std::int64_t category_id);

// A category whose name equals `name` ignoring case, in any scope; the lowest
// id when several match.
[[nodiscard]] std::optional<std::int64_t> get_category_id_by_name(Db& db, std::string_view name);

// The category whose label (see Category) equals the trimmed text ignoring
// case: what a drop-down of labels hands back.
[[nodiscard]] std::optional<std::int64_t> get_category_id_by_label(Db& db, std::string_view label);

// A category as a user types it: "Parent:Child" (or its label), or a bare
// name. Nothing when no category answers; a name that several categories
// answer to is refused, listing them as they can be typed.
[[nodiscard]] std::optional<std::int64_t> find_category(Db& db, std::string_view text);

std::int64_t create_category(Db& db, std::string_view name, std::string_view kind,
                             const CreateCategoryOptions& options = {});

// Expense before income, then by name ignoring case, each sub-category right
// under its parent, with its label.
[[nodiscard]] std::vector<Category> list_categories(Db& db, const ListCategoriesOptions& options = {});

void rename_category(Db& db, std::int64_t category_id, std::string_view name);

// Moves everything naming the source onto the target and deletes the source,
// all in one transaction. Refuses a source that still has sub-categories,
// naming them.
MergeCounts merge_categories(Db& db, std::int64_t source_id, std::int64_t target_id);

[[nodiscard]] References references(Db& db, std::int64_t category_id);

// Deletes a category nothing refers to; returns its id.
std::int64_t delete_category(Db& db, std::int64_t category_id);

// True when another category in the scope of `parent_id` (absent = top level)
// has the trimmed name ignoring case; `exclude_id` does not count.
[[nodiscard]] bool _name_taken(Db& db, std::string_view name, std::optional<std::int64_t> parent_id,
                               const NameTakenOptions& options = {});

// The category, or "no category with id N".
Category _require_category(Db& db, std::int64_t category_id);

}  // namespace hb::ledger
