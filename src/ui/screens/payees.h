#pragma once
// The Payees screen: the one list of "the other side" of transactions, each
// with its supplier and income-source ticks and default category, narrowed by
// a role filter. Beside it the pure submit functions of the payee dialogs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"
#include "ui/submit_result.h"

namespace hb::ui {

inline constexpr const char* PAY_FILTER = "-PAY-FILTER-";
inline constexpr const char* PAY_TABLE = "-PAY-TABLE-";
inline constexpr const char* PAY_NOTE = "-PAY-NOTE-";

namespace payee_keys {
inline constexpr const char* NAME = "-PAYF-NAME-";
inline constexpr const char* SUPPLIER = "-PAYF-SUPPLIER-";
inline constexpr const char* INCOME = "-PAYF-INCOME-";
inline constexpr const char* CATEGORY = "-PAYF-CATEGORY-";
inline constexpr const char* REASSIGN = "-PAY-REASSIGN-";
}  // namespace payee_keys

[[nodiscard]] gui::Layout payees_pane(ledger::Db& db, const std::optional<std::string>& note = std::nullopt,
                                      const std::optional<std::string>& role = std::nullopt);

// Payee ids in the table's order for that role.
[[nodiscard]] std::vector<std::int64_t> payee_ids(ledger::Db& db,
                                                  const std::optional<std::string>& role = std::nullopt);

// The role behind a filter label; any other label counts as "Everyone".
[[nodiscard]] std::optional<std::string> role_for_filter(std::string_view label);
// The label that shows a role; a role no label has gives "Everyone".
[[nodiscard]] std::string filter_for_role(const std::optional<std::string>& role);

// Adds a payee, or updates `payee_id`.
[[nodiscard]] SubmitResult submit_payee_form(const gui::Values& values, ledger::Db& db,
                                             std::optional<std::int64_t> payee_id = std::nullopt);

// Deletes a payee. One still named by transactions goes only together with
// moving them to the payee named `reassign_name` (matched exactly).
[[nodiscard]] SubmitResult delete_payee(ledger::Db& db, std::int64_t payee_id,
                                        const std::optional<std::string>& reassign_name = std::nullopt);

}  // namespace hb::ui
