#pragma once
// The seven small dialogs that add, change and remove the ledger's records
// other than transactions. Each is a thin modal window around a pure submit
// function of the screens (accounts.h, categories.h, budgets.h, payees.h): it
// lays the form out with the record's start values, shows a refusal in an
// error pop-up and stays open with the form as typed, and hands the "ok"
// message back. Each returns nothing when cancelled or when it refuses to open.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledger/db.h"

namespace hb::ui {

inline constexpr const char* PAYEE_ADD_TITLE = "Add a supplier / payee / income source";
inline constexpr const char* PAYEE_EDIT_TITLE = "Edit payee";
inline constexpr const char* DELETE_PAYEE_TITLE = "Delete payee";
inline constexpr const char* ACCOUNT_ADD_TITLE = "Add an account";
inline constexpr const char* ACCOUNT_EDIT_TITLE = "Edit account";
inline constexpr const char* OPENING_BALANCES_TITLE = "Record opening balances";
inline constexpr const char* CATEGORY_ADD_TITLE = "Add a category";
inline constexpr const char* CATEGORY_EDIT_TITLE = "Rename category";
inline constexpr const char* MERGE_CATEGORY_TITLE = "Merge category";
inline constexpr const char* BUDGET_ADD_TITLE = "Add / update a budget";
inline constexpr const char* BUDGET_EDIT_TITLE = "Edit budget";

// The buttons of the record dialogs.
namespace record_keys {
inline constexpr const char* SAVE = "-SAVE-";
inline constexpr const char* CANCEL = "-CANCEL-";
inline constexpr const char* DELETE = "-DELETE-";
inline constexpr const char* MERGE = "-MERGE-";
}  // namespace record_keys

[[nodiscard]] std::optional<std::string> payee_dialog(ledger::Db& db,
                                                      std::optional<std::int64_t> payee_id = std::nullopt);
[[nodiscard]] std::optional<std::string> delete_payee_dialog(ledger::Db& db,
                                                             std::optional<std::int64_t> payee_id);
[[nodiscard]] std::optional<std::string> account_dialog(
    ledger::Db& db, std::optional<std::int64_t> account_id = std::nullopt);
// Whether an account type (its label) is plainly money owed, so choosing it
// ticks "Money I owe".
[[nodiscard]] bool _kind_is_owed(std::string_view label);
[[nodiscard]] std::optional<std::string> opening_balances_dialog(ledger::Db& db);
[[nodiscard]] std::optional<std::string> category_dialog(
    ledger::Db& db, std::optional<std::int64_t> category_id = std::nullopt);
[[nodiscard]] std::optional<std::string> merge_category_dialog(ledger::Db& db,
                                                               std::optional<std::int64_t> source_id);
[[nodiscard]] std::optional<std::string> budget_dialog(ledger::Db& db,
                                                       std::optional<std::int64_t> budget_id = std::nullopt);

}  // namespace hb::ui
