#pragma once
// The Categories screen: the income and expense categories that classify
// transactions. Beside it the pure submit functions of the category and merge
// dialogs and the lists those dialogs offer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/element.h"
#include "ledger/categories.h"
#include "ledger/db.h"
#include "ui/submit_result.h"

namespace hb::ui {

inline constexpr const char* CATEGORIES_TABLE = "-CATEGORIES-TABLE-";
inline constexpr const char* CAT_NOTE = "-CAT-NOTE-";

namespace category_keys {
inline constexpr const char* NAME = "-CATF-NAME-";
inline constexpr const char* KIND = "-CATF-KIND-";
inline constexpr const char* PARENT = "-CATF-PARENT-";
inline constexpr const char* MERGE_TARGET = "-MERGE-TARGET-";
}  // namespace category_keys

[[nodiscard]] gui::Layout categories_pane(ledger::Db& db,
                                          const std::optional<std::string>& note = std::nullopt);

// Category ids in list order, of one kind when given.
[[nodiscard]] std::vector<std::int64_t> category_ids(ledger::Db& db,
                                                     const std::optional<std::string>& kind = std::nullopt);

// Category labels ("Household › Fuel") in list order, of one kind when given,
// leaving out `exclude_id`.
[[nodiscard]] std::vector<std::string> category_choices(
    ledger::Db& db, const std::optional<std::string>& kind = std::nullopt,
    std::optional<std::int64_t> exclude_id = std::nullopt);

// The top-level categories' names in list order: what a new one can go under.
[[nodiscard]] std::vector<std::string> parent_category_choices(ledger::Db& db);

// The category whose label equals the trimmed text ignoring case; nothing
// for a blank or unknown label.
[[nodiscard]] std::optional<ledger::Category> _category_named(ledger::Db& db, std::string_view name);

// The first of `categories` whose label equals the trimmed text ignoring case.
[[nodiscard]] std::optional<ledger::Category> _first_named(std::vector<ledger::Category> categories,
                                                           std::string_view name);

// Adds a category, or renames `category_id` (its kind and parent never change).
[[nodiscard]] SubmitResult submit_category_form(const gui::Values& values, ledger::Db& db,
                                                std::optional<std::int64_t> category_id = std::nullopt);

// Folds `source_id` into the category named in "-MERGE-TARGET-".
[[nodiscard]] SubmitResult submit_merge_categories(const gui::Values& values, ledger::Db& db,
                                                   std::int64_t source_id);

}  // namespace hb::ui
