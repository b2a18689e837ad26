#pragma once
// The handlers of the record screens: Accounts, Categories, Budgets and
// Payees, and the Home screen's opening balances. Each opens a record dialog
// or calls the ledger, keeps the result as the screen's note and rebuilds
// its own screen.
#include <cstdint>
#include <optional>
#include <string>

#include "gui/element.h"
#include "ledger/db.h"
#include "shell/dispatch.h"
#include "shell/state.h"

namespace hb::shell {

// State keys of the record screens' views.
inline constexpr const char* KEY_ACCOUNTS_FILTER = "accounts_filter";
inline constexpr const char* KEY_ACCOUNT_NOTE = "account_note";
inline constexpr const char* KEY_CATEGORY_NOTE = "category_note";
inline constexpr const char* KEY_BUDGET_NOTE = "budget_note";
inline constexpr const char* KEY_PAYEE_NOTE = "payee_note";
inline constexpr const char* KEY_PAY_ROLE = "pay_role";
inline constexpr const char* KEY_HOME_NOTE = "home_note";

void register_records_handlers(Dispatch& dispatch);

// The record behind the first selected row of each screen's table, mapped
// through the screen's ids for the view the pane was built with; nothing,
// after an alert saying why, when there is none.
[[nodiscard]] std::optional<std::int64_t> _selected_account(const gui::Values& values, ledger::Db& db,
                                                            const UiState& state);
[[nodiscard]] std::optional<std::int64_t> _selected_category(const gui::Values& values, ledger::Db& db,
                                                             const UiState& state);
[[nodiscard]] std::optional<std::int64_t> _selected_budget(const gui::Values& values, ledger::Db& db,
                                                           const UiState& state);

struct SelectedPayee {
  std::int64_t id = 0;
  std::string name{};
};
[[nodiscard]] std::optional<SelectedPayee> _selected_payee(const gui::Values& values, ledger::Db& db,
                                                           const UiState& state);

// Archives a live account after asking, or brings an archived one back at
// once; the note to show, or nothing when nothing changed.
[[nodiscard]] std::optional<std::string> _archive_account(ledger::Db& db, std::int64_t account_id);

}  // namespace hb::shell
