#pragma once
// The Accounts screen: every account with its type, group, whether it is
// money owed and its live balance, with the ledger's net worth under the
// table. Beside it the pure submit functions of the account dialog and of the
// opening-balances dialog, and the lists those dialogs offer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"
#include "ledger/money.h"
#include "ui/submit_result.h"

namespace hb::ui {

inline constexpr const char* ACCT_FILTER = "-ACCT-FILTER-";
inline constexpr const char* ACCOUNTS_TABLE = "-ACCOUNTS-TABLE-";
inline constexpr const char* ACCT_NOTE = "-ACCT-NOTE-";

// The account form's keys.
namespace account_keys {
inline constexpr const char* NAME = "-ACC-NAME-";
inline constexpr const char* KIND = "-ACC-KIND-";
inline constexpr const char* GROUP = "-ACC-GROUP-";
inline constexpr const char* LIABILITY = "-ACC-LIABILITY-";
inline constexpr const char* OPENING = "-ACC-OPENING-";
}  // namespace account_keys

// The opening-balances form keys one box per account: "-OB-12-" for account 12.
[[nodiscard]] std::string opening_key(std::int64_t account_id);

[[nodiscard]] gui::Layout accounts_pane(ledger::Db& db, bool include_archived = false,
                                        const std::optional<std::string>& note = std::nullopt);

// The account ids in the table's order for the same filter.
[[nodiscard]] std::vector<std::int64_t> account_ids(ledger::Db& db, bool include_archived = false);

// The Group box's list: every group in use (archived accounts included) by
// character code, `current` first (so it may appear twice), "(no group)" last.
[[nodiscard]] std::vector<std::string> group_choices(
    ledger::Db& db, const std::optional<std::string>& current = std::nullopt);

// Creates an account, or edits `account_id`.
[[nodiscard]] SubmitResult submit_account_form(const gui::Values& values, ledger::Db& db,
                                               std::optional<std::int64_t> account_id = std::nullopt);

struct OpeningRow {
  std::int64_t account_id = 0;
  std::string name{};
  Pence opening_pence = 0;
  bool operator==(const OpeningRow&) const = default;
};

// Every live account in the Accounts table's order with its opening balance.
[[nodiscard]] std::vector<OpeningRow> opening_balance_rows(ledger::Db& db);

// Reads every "-OB-<id>-" box before writing any, so one bad box stops the
// whole save; blank boxes leave their accounts alone.
[[nodiscard]] SubmitResult submit_opening_balances(const gui::Values& values, ledger::Db& db);

}  // namespace hb::ui
