#pragma once
// The reconcile dialog: one account's register against a bank statement. The
// user types the statement's closing balance and sees the difference from the
// register balance at once, and ticks off the rows the statement shows. Every
// button writes at once; "Close" only closes.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"

namespace hb::gui {
class Window;
}

namespace hb::ui {

inline constexpr const char* RECONCILE_TITLE = "Reconcile";

// Opens on `default_account` when it is a live account, else the first one.
void reconcile_dialog(ledger::Db& db, const std::optional<std::string>& default_account = std::nullopt);

namespace reconcile {

inline constexpr const char* ACCOUNT = "-ACCOUNT-";
inline constexpr const char* STATEMENT = "-STATEMENT-";
inline constexpr const char* DIFF = "-DIFF-";
inline constexpr const char* CLEARED = "-CLEARED-";
inline constexpr const char* CLEARED_DIFF = "-CLEARED-DIFF-";
inline constexpr const char* TABLE = "-RECONCILE-TABLE-";
inline constexpr const char* INFO = "-INFO-";
inline constexpr const char* CLEAR_SEL = "-CLEAR-SEL-";
inline constexpr const char* CLEAR_ALL = "-CLEAR-ALL-";
inline constexpr const char* UNCLEAR_ALL = "-UNCLEAR-ALL-";
inline constexpr const char* CLOSE = "-CLOSE-";

// What the dialog holds beside its table: the account loaded and the ids of
// the table's rows in table order, so that table row i stands for ids[i].
struct Loaded {
  std::string account{};
  std::vector<std::int64_t> ids{};
};

[[nodiscard]] gui::Layout _reconcile_layout(const std::vector<std::string>& accounts,
                                            const std::string& account);
// Loads an account: its uncleared rows, the information line, the statement
// box when it is empty, and the difference.
void _reconcile_load(gui::Window& window, ledger::Db& db, const std::string& account_name, Loaded& loaded);
// Statement minus register balance, and the cleared balance with the
// statement's difference from it (what reaches zero as the statement's rows
// are ticked); an empty box counts as 0, and text that is not an amount
// leaves the differences as they were.
void _reconcile_diff(gui::Window& window, ledger::Db& db, const gui::Values& values, const Loaded& loaded);
// Marks the loaded rows cleared: all of them, or those in `selected`.
void _mark(gui::Window& window, ledger::Db& db, Loaded& loaded,
           const std::optional<std::set<std::int64_t>>& selected = std::nullopt);
// Unmarks every cleared normal row of the account, from this or earlier reconciliations.
void _unclear(gui::Window& window, ledger::Db& db, Loaded& loaded);
// Ids of the account's normal rows that are cleared.
[[nodiscard]] std::vector<std::int64_t> _all_rows(ledger::Db& db, std::int64_t account_id);

}  // namespace reconcile

}  // namespace hb::ui
