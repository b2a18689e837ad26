#pragma once
// The Budgets screen: the spending limits, each a month's limit for one
// expense category or an annual total spread over twelve months. Beside it the
// pure submit function of the budget dialog and the categories it offers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"
#include "ui/submit_result.h"

namespace hb::ui {

inline constexpr const char* BUDGETS_TABLE = "-BUDGETS-TABLE-";
inline constexpr const char* BUD_NOTE = "-BUD-NOTE-";

namespace budget_keys {
inline constexpr const char* CATEGORY = "-BUD-CATEGORY-";
inline constexpr const char* ANNUAL = "-BUD-ANNUAL-";
inline constexpr const char* PERIOD_LABEL = "-BUD-PERIOD-LABEL-";
inline constexpr const char* PERIOD = "-BUD-PERIOD-";
inline constexpr const char* LIMIT = "-BUD-LIMIT-";
}  // namespace budget_keys

// What a budget without a category is listed as.
inline constexpr const char* CATEGORY_DELETED = "(category deleted)";

[[nodiscard]] gui::Layout budgets_pane(ledger::Db& db, const std::optional<std::string>& note = std::nullopt);

// Budget ids in list order; of one period when given.
[[nodiscard]] std::vector<std::int64_t> budget_ids(ledger::Db& db,
                                                   const std::optional<std::string>& period = std::nullopt);

// The expense categories' names in list order: the only ones a limit can hang off.
[[nodiscard]] std::vector<std::string> budget_choices(ledger::Db& db);

// Sets a limit; with `budget_id` that limit is replaced (moved, when its
// category or period changes) rather than a second one left behind.
[[nodiscard]] SubmitResult submit_budget_form(const gui::Values& values, ledger::Db& db,
                                              std::optional<std::int64_t> budget_id = std::nullopt);

}  // namespace hb::ui
