#pragma once
// The two modal dialogs that record and correct money movements: "Add
// transaction" (an ordinary row, or a transfer with one tick) and "Edit
// transaction" (a row, a transfer pair's amount and date, or turning a row
// into a transfer). Each is a thin window around its submit function
// (transaction_submit.h); it lays the form out, reacts to the ticks, shows a
// refusal in a pop-up titled "Can't save" and returns the status text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"
#include "ledger/tags.h"
#include "ledger/tax_gift_aid.h"
#include "ui/dialogs/transaction_submit.h"

namespace hb::gui {
class Window;
}

namespace hb::ui {

// The status text of the saved transaction, or nothing when the user cancels
// or there is no live account to add to. Starts on `default_account` when it
// is a live account.
[[nodiscard]] std::optional<std::string> add_transaction_dialog(
    ledger::Db& db, const std::optional<std::string>& default_account = std::nullopt);

// The status text of the saved change, or nothing when the user cancels, the
// row is gone or the save is refused. `account_name` is the account the caller
// shows: the register's account, or the row's own from the Transactions screen.
[[nodiscard]] std::optional<std::string> edit_transaction_dialog(ledger::Db& db, std::int64_t transaction_id,
                                                                 const std::string& account_name);

inline constexpr const char* ADD_TRANSACTION_TITLE = "Add transaction";
inline constexpr const char* EDIT_TRANSACTION_TITLE = "Edit transaction";
inline constexpr const char* CANT_SAVE = "Can't save";

namespace tx_form {

// What the form shows when it opens.
struct FormStart {
  std::vector<std::string> accounts{};
  std::string account{};
  bool account_locked = false;  // shown only: the edit dialog never moves a row
  bool money_in = false;
  std::string date{};
  std::string amount{};
  std::vector<std::string> payees{};
  std::string payee{};
  std::vector<std::string> categories{};  // with the empty choice first
  std::string category{};
  std::vector<SplitLine> splits{};  // a split row's parts; the Category box is then greyed
  std::string memo{};
  std::string transfer_caption{};
  std::vector<std::string> to_accounts{};
  std::string to{};
  bool gift_section = false;  // the gift link setting is on
  ledger::GiftRecord gift{};
  ledger::GiftAidRecord gift_aid{};
};

// The whole form of either dialog, every element at its start value; the To
// row and the gift fields start hidden.
[[nodiscard]] gui::Layout _edit_form_layout(const FormStart& start);
// Rows 8 to 10: the gift tick, Exemption and Purpose.
[[nodiscard]] gui::Layout _gift_form_rows(const FormStart& start);

// The transfer (or convert) tick. `clicked`: the user clicked it, so "Money
// in" is cleared and the Payee list follows the tick as it stood; at opening
// only visibility and enabled states change.
void _toggle_transfer(gui::Window& window, ledger::Db& db, bool on, bool clicked);
// In transfer mode, the Category box is greyed and emptied while both
// accounts are current accounts, and enabled otherwise.
void _sync_transfer_category_visibility(gui::Window& window, ledger::Db& db);
// "Money in" clicked: the Payee list follows it, the typed payee stays.
void _apply_money_in(gui::Window& window, ledger::Db& db);
// Shows the gift tick when the setting is on; otherwise hides the whole
// section and clears the tick.
void _toggle_gift_section(gui::Window& window, bool enabled);
// Exemption and Purpose are shown while "This is a gift" is ticked.
void _toggle_gift_fields(gui::Window& window, bool on);

// What the form would pay into an ISA, checked against its holder's limits
// before saving (`editing`: the row the save replaces). Every warning is
// shown in one Yes/No pop-up; true when there is none or the user says Yes.
[[nodiscard]] std::vector<std::string> _isa_warnings(ledger::Db& db, const gui::Values& values,
                                                     std::optional<std::int64_t> editing);
[[nodiscard]] bool _confirm_isa_payment(ledger::Db& db, const gui::Values& values,
                                        std::optional<std::int64_t> editing);

}  // namespace tx_form

}  // namespace hb::ui
