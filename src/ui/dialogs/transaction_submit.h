#pragma once
// The pure half of the transaction entry and edit dialogs: a form value map
// and the ledger in, a one-line status text out, or a hb::ledger::Error whose
// message the dialog shows unchanged. No window is touched here, so every
// branch can be driven without a display.
//
// Signs: the user always types a positive amount. An ordinary row is signed in
// the held frame: +a on an asset account and -a on a liability account when
// "Money in" is ticked, the opposite when it is clear. So a purchase on a card
// (money out) raises what is owed and a refund lowers it. Transfer legs take
// their signs from the transfer engine.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/element.h"
#include "ledger/categories.h"
#include "ledger/db.h"
#include "ledger/money.h"
#include "ledger/transactions.h"

namespace hb::ui {

// The form's element keys, shared by both dialogs.
namespace tx_keys {
inline constexpr const char* ACCOUNT = "-ACCOUNT-";
inline constexpr const char* INCOME = "-INCOME-";
inline constexpr const char* DATE = "-DATE-";
inline constexpr const char* AMOUNT = "-AMOUNT-";
inline constexpr const char* PAYEE = "-PAYEE-";
inline constexpr const char* CATEGORY = "-CATEGORY-";
inline constexpr const char* SPLIT = "-SPLIT-";            // the "Split…" button
inline constexpr const char* SPLIT_NOTE = "-SPLIT-NOTE-";  // how many parts, beside it
// Not a widget: the dialog puts the split lines into the value map it hands
// to the submit functions, as written by _encode_split_lines.
inline constexpr const char* SPLITS = "-SPLITS-";
inline constexpr const char* MEMO = "-MEMO-";
inline constexpr const char* IS_TRANSFER = "-IS-TRANSFER-";
inline constexpr const char* TO_LABEL = "-TO-LABEL-";
inline constexpr const char* TO = "-TO-";
inline constexpr const char* IS_GIFT = "-IS-GIFT-";
inline constexpr const char* GIFT_EXT = "-GIFT-EXT-";
inline constexpr const char* GIFT_EXEMPTION = "-GIFT-EXEMPTION-";
inline constexpr const char* GIFT_PURPOSE_LABEL = "-GIFT-PURPOSE-LABEL-";
inline constexpr const char* GIFT_PURPOSE = "-GIFT-PURPOSE-";
inline constexpr const char* GIFT_AID = "-GIFT-AID-";
inline constexpr const char* GIFT_AID_CHARITY = "-GIFT-AID-CHARITY-";
inline constexpr const char* SAVE = "-SAVE-";
inline constexpr const char* CANCEL = "-CANCEL-";
}  // namespace tx_keys

// The add dialog's save: an ordinary row, or a transfer pair when
// "-IS-TRANSFER-" is ticked.
[[nodiscard]] std::string submit_transaction_form(const gui::Values& values, ledger::Db& db);

// The edit dialog's save for row `transaction_id`, opened on `account_name`
// (whose liability flag is `is_liab`): a transfer pair's amount and date, a
// conversion into a transfer, or an ordinary row.
[[nodiscard]] std::string submit_edit_form(const gui::Values& values, ledger::Db& db,
                                           std::int64_t transaction_id, std::string_view account_name,
                                           bool is_liab);

// The Payee drop-down's list: payees with the role for the direction
// (income sources for money in, suppliers for money out) and every payee with
// neither role, in name order.
[[nodiscard]] std::vector<std::string> payee_choices(ledger::Db& db, bool money_in);

// The account's name, or empty text when there is no such account.
[[nodiscard]] std::string acct_row_to_name(ledger::Db& db, std::int64_t account_id);

// Operations the two dialogs share; named here so tests can reach them.
namespace tx_form {

// One line of a split as typed: a category name and a part of the amount,
// typed like the amount (positive for the same direction as the whole).
struct SplitLine {
  std::string category{};
  std::string amount{};
  bool operator==(const SplitLine&) const = default;
};

// The lines as one text value and back; a line with neither a category nor
// an amount is dropped.
[[nodiscard]] std::string _encode_split_lines(const std::vector<SplitLine>& lines);
[[nodiscard]] std::vector<SplitLine> _decode_split_lines(std::string_view text);
// What is left to share: the typed amount less the lines' amounts; nothing
// while the amount or a line's amount does not read as money.
[[nodiscard]] std::optional<Pence> _split_remainder(std::string_view amount_text,
                                                    const std::vector<SplitLine>& lines);
// The parts to store for the lines: each category resolved, each amount times
// `sign` (the sign of the stored whole). Refused when a line lacks either half.
[[nodiscard]] std::vector<ledger::Split> _split_parts(ledger::Db& db, const std::vector<SplitLine>& lines,
                                                      int sign);
// A stored row's parts as lines, amounts shown in the direction of the whole.
[[nodiscard]] std::vector<SplitLine> _split_lines_of(ledger::Db& db, std::int64_t transaction_id);

[[nodiscard]] std::string _submit_single(const gui::Values& values, ledger::Db& db);
[[nodiscard]] std::string _submit_transfer(const gui::Values& values, ledger::Db& db);

// The typed amount in pence, refused unless it reads as more than zero.
[[nodiscard]] Pence _positive_amount(std::string_view text);
// The typed date as YYYY-MM-DD (day first, "today" and "yesterday" read too), refused when unreadable.
[[nodiscard]] std::string _clean_date(std::string_view text);
// The payee named (ignoring case), created when new; none for blank text.
[[nodiscard]] std::optional<std::int64_t> _payee_id_for(ledger::Db& db, std::string_view text);
// The category named (ignoring case); none for blank text; refused when unknown.
[[nodiscard]] std::optional<std::int64_t> _category_id_for(ledger::Db& db, std::string_view text);
// True only when both names are given and both accounts are current accounts.
[[nodiscard]] bool _accounts_are_both_current(ledger::Db& db, std::string_view first,
                                              std::string_view second);
// The stored amount of an ordinary row for a typed magnitude `a` (> 0).
[[nodiscard]] Pence _signed_amount(Pence a, bool money_in, bool is_liability);
// Whether the stored amount reads as money in, on an account of that kind.
[[nodiscard]] bool _is_money_in(Pence stored, bool is_liability);
// The gift link setting is exactly "1".
[[nodiscard]] bool _iht_enabled(ledger::Db& db);
// Names for the boxes; empty text when there is none.
[[nodiscard]] std::string _name_for_payee(ledger::Db& db, std::optional<std::int64_t> payee_id);
[[nodiscard]] std::string _name_for_category(ledger::Db& db, std::optional<std::int64_t> category_id);
// The default category's name of the payee the text names (ignoring case),
// if it has one; never creates a payee.
[[nodiscard]] std::optional<std::string> _default_category_for(ledger::Db& db, std::string_view payee_text);
// Every category name, in list order.
[[nodiscard]] std::vector<std::string> _categories(ledger::Db& db);
// Names of the live accounts, in list order.
[[nodiscard]] std::vector<std::string> _live_account_names(ledger::Db& db);

}  // namespace tx_form

}  // namespace hb::ui
