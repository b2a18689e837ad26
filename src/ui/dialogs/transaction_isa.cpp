// The transaction dialogs' check before saving money into an ISA.
#include "gui/popups.h"
#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/error.h"
#include "ledger/tax_isa.h"
#include "ledger/transfers.h"
#include "ledger/trim.h"
#include "ui/dialogs/transaction.h"

namespace hb::ui::tx_form {
namespace {

namespace k = tx_keys;

std::string text(const gui::Values& values, const char* key) { return gui::value_text(values, key); }

}  // namespace

// Works out the ISA allowance warnings that saving the form as it stands would raise. It returns
// none when there is nothing to check. `editing` is the id of the row being edited, or empty for a
// new one.
std::vector<std::string> _isa_warnings(ledger::Db& db, const gui::Values& values,
                                       std::optional<std::int64_t> editing) {
  try {
    // An unreadable, zero or negative amount throws ledger::Error here. The catch below turns that
    // into no warnings, so the save can report it instead.
    const Pence amount = _positive_amount(text(values, k::AMOUNT));
    const std::string date = ledger::detail::trim(text(values, k::DATE));
    const auto account = ledger::get_raw(db, text(values, k::ACCOUNT));
    // An unknown account gives no warnings; the save refuses it with its own message.
    if (!account) return {};
    if (editing) {
      const auto row = ledger::get_transaction(db, *editing);
      // When the edited row is a transfer leg, the form only changes the pair's amount and date.
      // So the receiving and paying accounts come from the stored pair, not from the form's To
      // box.
      if (row && row->is_transfer_leg()) {
        // A pair keeps its direction: the leg that holds the money in receives it.
        const auto partner = ledger::get_transfer_partner(db, row->id);
        if (!partner) return {};
        // Example: editing the outgoing leg makes row_in false, so the partner's account is
        // checked as the ISA and the row's account as the source. The pair's transfer id is passed
        // as the payment being replaced.
        const bool row_in = _is_money_in(row->amount_pence, account->is_liability);
        return ledger::isa_payment_warnings(
            db, {.account_id = row_in ? row->account_id : partner->account_id,
                 .date = date,
                 .amount = amount,
                 .from_account_id = row_in ? partner->account_id : row->account_id,
                 .replacing_transaction_id = row->transfer_id});
      }
    }
    // A new transfer, or a row being converted into one: the To account receives and the form's
    // account pays.
    if (gui::value_flag(values, k::IS_TRANSFER)) {
      const auto to = ledger::get_raw(db, text(values, k::TO));
      if (!to) return {};
      return ledger::isa_payment_warnings(db, {.account_id = to->id,
                                               .date = date,
                                               .amount = amount,
                                               .from_account_id = account->id,
                                               .replacing_transaction_id = editing});
    }
    // An ordinary row is checked only when Money in is ticked; money out never warns.
    if (!gui::value_flag(values, k::INCOME)) return {};
    // Interest or a bonus paid into the ISA is no subscription.
    const std::optional<std::int64_t> category =
        ledger::get_category_id_by_name(db, text(values, k::CATEGORY));
    // Only the share that ledger::subscription_part returns for this category counts towards the
    // allowance.
    return ledger::isa_payment_warnings(db, {.account_id = account->id,
                                             .date = date,
                                             .amount = ledger::subscription_part(db, amount, category),
                                             .replacing_transaction_id = editing});
  } catch (const ledger::Error&) {
    return {};  // the save itself says what is wrong with the form
  }
}

// Returns true when there is nothing to warn about or the user answers Yes; false means the caller
// should not save. Example: warnings "A" and "B" give the message "A.\n\nB.\n\nSave it anyway?".
bool _confirm_isa_payment(ledger::Db& db, const gui::Values& values, std::optional<std::int64_t> editing) {
  const auto warnings = _isa_warnings(db, values, editing);
  if (warnings.empty()) return true;
  std::string message;
  for (const auto& warning : warnings) message += warning + ".\n\n";
  message += "Save it anyway?";
  return gui::popup_yes_no(message, {.title = "ISA allowance"}) == gui::Answer::Yes;
}

}  // namespace hb::ui::tx_form
