#pragma once
// What every working screen shares: the module's constants, the title, table
// and note blocks, and the filter labels the shell reads back.
//
// Row-to-id rule: tables never show ids. A screen with a selectable table has
// an ids function (account_ids, register_ids, ...) that recomputes the very
// list the pane showed, with the same query, filters and order, so that the
// selected display row i names the i-th id. An index outside that list means
// nothing is selected (the shell's _row_id).
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/element.h"
#include "ledger/accounts.h"
#include "ledger/backup.h"
#include "ui/theme.h"

namespace hb::ui {

// Snapshots kept after a manual backup.
inline constexpr int BACKUP_KEEP = ledger::BACKUP_KEEP;
// The shared palette.
inline constexpr const Palette& P = PALETTE;
// Fixed-width figures.
inline const gui::Font MONO = gui::mono(11);
// Button colours.
inline const gui::ColourPair QUIET{PALETTE.dark, PALETTE.panel};
inline const gui::ColourPair PRIMARY{PALETTE.white, PALETTE.mid_green};

// The Accounts screen's show filter.
inline constexpr std::string_view ACCT_FILTER_LIVE = "Live accounts";
inline constexpr std::string_view ACCT_FILTER_ALL = "All (incl. archived)";
inline constexpr std::array<std::string_view, 2> ACCT_FILTERS = {ACCT_FILTER_LIVE, ACCT_FILTER_ALL};
inline const std::map<std::string, bool, std::less<>> ACCT_FILTER_ARCHIVED = {
    {std::string(ACCT_FILTER_LIVE), false},
    {std::string(ACCT_FILTER_ALL), true},
};

// The account kind labels in the order every list of kinds shows them.
inline constexpr std::array<std::string_view, ledger::KIND_LABELS.size()> ACCOUNT_KIND_ORDER = [] {
  std::array<std::string_view, ledger::KIND_LABELS.size()> labels{};
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = ledger::KIND_LABELS[i].label;
  return labels;
}();
// Kind label -> kind code.
extern const std::map<std::string, std::string, std::less<>> ACCOUNT_KIND_CODES;

inline constexpr std::string_view GROUP_NONE = "(no group)";

// Category kind label -> code, in the order they are offered.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> CATEGORY_KINDS = {{
    {"Income", "income"},
    {"Expense", "expense"},
}};

// The Payees screen's role filter.
inline constexpr std::string_view PAY_FILTER_ALL = "Everyone";
inline constexpr std::string_view PAY_FILTER_SUPPLIER = "Suppliers";
inline constexpr std::string_view PAY_FILTER_INCOME = "Income sources";
inline constexpr std::array<std::string_view, 3> PAY_FILTERS = {PAY_FILTER_ALL, PAY_FILTER_SUPPLIER,
                                                                PAY_FILTER_INCOME};
// Filter label -> payee role code; "Everyone" has none.
inline const std::map<std::string, std::optional<std::string>, std::less<>> PAY_FILTER_ROLE = {
    {std::string(PAY_FILTER_ALL), std::nullopt},
    {std::string(PAY_FILTER_SUPPLIER), "supplier"},
    {std::string(PAY_FILTER_INCOME), "income"},
};

// A screen's title in 15-point bold, with an optional muted line under it.
[[nodiscard]] gui::Layout _title(std::string_view text, const std::optional<std::string>& sub = std::nullopt);

// A table that never shows fewer than 4 rows nor more than `height` (the rest
// scroll), with fixed column widths in characters and multiple selection.
// `visible_column_map` hides columns (an id column); with bind_return_key a
// double-click or Return on a row raises the table's key.
[[nodiscard]] gui::Row _table(std::vector<std::string> headings, std::vector<std::vector<std::string>> rows,
                              std::vector<int> col_widths, std::string key, int height = 14,
                              std::optional<std::vector<bool>> visible_column_map = std::nullopt,
                              bool bind_return_key = false);
// The same table over rows read from `source` as they scroll into view.
[[nodiscard]] gui::Row _paged_table(std::vector<std::string> headings,
                                    std::shared_ptr<gui::TableSource> source, std::vector<int> col_widths,
                                    std::string key, int height = 14,
                                    std::optional<std::vector<bool>> visible_column_map = std::nullopt,
                                    bool bind_return_key = false);

// The hint a screen ends with, in italic warning colour.
[[nodiscard]] gui::Row _todo(std::string_view note);
[[nodiscard]] gui::Element _todo_cell(std::string_view note);

// True only for the show-all label of the Accounts screen.
[[nodiscard]] bool shows_archived(std::optional<std::string_view> filter_label);

}  // namespace hb::ui
