#pragma once
// The Register: one account at a time, newest row at the top, with the
// running balance after each row and the reconciliation mark. Read-only: its
// buttons and the table's double-click raise actions the shell handles.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"
#include "ledger/transactions.h"

namespace hb::ui {

inline constexpr const char* REG_ACCOUNT = "-REG-ACCOUNT-";
inline constexpr const char* REG_HIDE_VOIDED = "-REG-HIDE-VOIDED-";
inline constexpr const char* REG_UNRECONCILED = "-REG-UNRECONCILED-";
inline constexpr const char* REG_TABLE = "-REG-TABLE-";

// The Register's pane. An account name that is not a live account falls back
// to the first live account. The tick filters only hide rows: every balance
// shown is the running balance over the whole account.
[[nodiscard]] gui::Layout register_pane(ledger::Db& db,
                                        const std::optional<std::string>& account_name = std::nullopt,
                                        bool hide_voided = true, bool unreconciled_only = false);

// The transaction ids in the Register table's row order, for the same view.
[[nodiscard]] std::vector<std::int64_t> register_ids(
    ledger::Db& db, const std::optional<std::string>& account_name = std::nullopt, bool hide_voided = true,
    bool unreconciled_only = false);

// The ids at the given rows of the same view (a selection); rows outside the
// listing are left out. Reads only those rows.
[[nodiscard]] std::vector<std::int64_t> register_ids_at(ledger::Db& db,
                                                        const std::optional<std::string>& account_name,
                                                        bool hide_voided, bool unreconciled_only,
                                                        const gui::Rows& rows);

// The account the Register shows for a remembered name: that name when it is
// a live account, else the first live account; nothing when there is none.
[[nodiscard]] std::optional<std::string> _shown_account(const std::vector<std::string>& live_names,
                                                        const std::optional<std::string>& account_name);

// "Payee / category • memo", leaving out what a row does not have.
[[nodiscard]] std::string _description(const std::optional<std::string>& payee_name,
                                       const std::optional<std::string>& category_name,
                                       const std::optional<std::string>& memo);
// The same for a register row; a transfer names its other account in the
// payee's place ("Transfer to Savings"), its default memo not repeated.
[[nodiscard]] std::string _description(const ledger::RegisterRow& row);

// The Register's and the Transactions screen's buttons for working on rows.
[[nodiscard]] gui::Row _tx_action_buttons(bool with_reconcile);

}  // namespace hb::ui
