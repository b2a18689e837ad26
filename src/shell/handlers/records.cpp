/*
 * Adds the handlers of the Accounts, Categories, Budgets and Payees screens. Most handlers turn
 * the table's selected row into an id with a _selected_* helper, run a dialog or ledger call, and
 * pass the resulting message through noted to the screen's note key before navigating back. The
 * _selected_* helpers line the selection up with the same id list the screen was built from, and
 * show the alert themselves when nothing fits. register_records_handlers is the one entry that
 * adds all three families.
 */
#include "shell/handlers/records.h"

#include "ledger/accounts.h"
#include "ledger/budgets.h"
#include "ledger/categories.h"
#include "ledger/error.h"
#include "ledger/money.h"
#include "ledger/payees.h"
#include "shell/popups.h"
#include "shell/selection.h"
#include "ui/blocks.h"
#include "ui/dialogs/records.h"
#include "ui/screens/accounts.h"
#include "ui/screens/budgets.h"
#include "ui/screens/categories.h"
#include "ui/screens/payees.h"

namespace hb::shell {
namespace {

// A dialog's message becomes the screen's note; a cancelled dialog leaves the
// note as it was.
Outcome noted(UiState& state, const char* note_key, const std::optional<std::string>& message,
              const char* screen) {
  // Only a present message replaces the note; a cancelled dialog leaves the note as it was.
  if (message) state.set(note_key, *message);
  return Outcome::nav(screen);
}

// Works for any id type; the _row_id result is returned unchanged after the alert.
template <class Id>
std::optional<Id> selected_or_alert(const gui::Values& values, const char* table, const std::vector<Id>& ids,
                                    const char* alert) {
  auto id = _row_id(values, table, ids);
  if (!id) _alert(alert);
  return id;
}

// Select, look up, confirm, remove, note: every exit, failure or cancel, navigates back to
// Budgets.
std::optional<Outcome> remove_budget(const gui::Values& values, ledger::Db& db, UiState& state) {
  const Outcome back = Outcome::nav("BUDGETS");
  const auto budget_id = _selected_budget(values, db, state);
  if (!budget_id) return back;
  const auto budget = ledger::get_budget(db, *budget_id);
  // The budget was removed after the table was built, so its row no longer matches a record.
  if (!budget) {
    _alert("That budget could not be found — reload the screen.", true);
    return back;
  }
  const auto category = ledger::get_category(db, budget->category_id);
  // A budget can outlive its category, so the label falls back to text instead of failing.
  const std::string label = category ? category->name : "(a deleted category)";
  if (!_confirm("Remove the " + pence_to_str(budget->limit_pence) + " limit on " + label + " for " +
                    budget->period + "?",
                "Remove budget")) {
    return back;
  }
  try {
    // A ledger refusal is shown as an error alert and no note is written.
    ledger::remove_budget(db, *budget_id);
  } catch (const ledger::Error& refusal) {
    _alert(refusal.what(), true);
    return back;
  }
  state.set(KEY_BUDGET_NOTE, "Removed the " + label + " limit for " + budget->period + ".");
  return back;
}

void register_account_handlers(Dispatch& dispatch) {
  dispatch.add(ui::ACCT_FILTER, [](ActionContext& c) -> std::optional<Outcome> {
    // The raw filter text is stored; _selected_account reads the same key, so selections line up
    // with the rows shown.
    c.state.set(KEY_ACCOUNTS_FILTER, gui::value_text(c.values, ui::ACCT_FILTER));
    return Outcome::nav("ACCOUNTS");
  });
  dispatch.add("ACT:OPENING", [](ActionContext& c) -> std::optional<Outcome> {
    // The opening-balances message goes to the Home note and the user returns Home.
    return noted(c.state, KEY_HOME_NOTE, ui::opening_balances_dialog(c.db), "HOME");
  });
  dispatch.add("ACT:ADD_ACCOUNT", [](ActionContext& c) -> std::optional<Outcome> {
    return noted(c.state, KEY_ACCOUNT_NOTE, ui::account_dialog(c.db), "ACCOUNTS");
  });
  dispatch.add("ACT:EDIT_ACCOUNT", [](ActionContext& c) -> std::optional<Outcome> {
    const auto id = _selected_account(c.values, c.db, c.state);
    // Nothing selected: the helper has already alerted, so the user returns with no dialog.
    if (!id) return Outcome::nav("ACCOUNTS");
    return noted(c.state, KEY_ACCOUNT_NOTE, ui::account_dialog(c.db, *id), "ACCOUNTS");
  });
  dispatch.add("ACT:ARCHIVE_ACCOUNT", [](ActionContext& c) -> std::optional<Outcome> {
    const auto id = _selected_account(c.values, c.db, c.state);
    if (!id) return Outcome::nav("ACCOUNTS");
    // _archive_account both archives and brings back, depending on the account's current flag.
    return noted(c.state, KEY_ACCOUNT_NOTE, _archive_account(c.db, *id), "ACCOUNTS");
  });
}

void register_category_handlers(Dispatch& dispatch) {
  dispatch.add("ACT:ADD_CAT", [](ActionContext& c) -> std::optional<Outcome> {
    return noted(c.state, KEY_CATEGORY_NOTE, ui::category_dialog(c.db), "CATEGORIES");
  });
  dispatch.add("ACT:EDIT_CAT", [](ActionContext& c) -> std::optional<Outcome> {
    const auto id = _selected_category(c.values, c.db, c.state);
    if (!id) return Outcome::nav("CATEGORIES");
    return noted(c.state, KEY_CATEGORY_NOTE, ui::category_dialog(c.db, *id), "CATEGORIES");
  });
  dispatch.add("ACT:MERGE_CAT", [](ActionContext& c) -> std::optional<Outcome> {
    const auto id = _selected_category(c.values, c.db, c.state);
    if (!id) return Outcome::nav("CATEGORIES");
    return noted(c.state, KEY_CATEGORY_NOTE, ui::merge_category_dialog(c.db, *id), "CATEGORIES");
  });
  dispatch.add("ACT:ADD_BUDGET", [](ActionContext& c) -> std::optional<Outcome> {
    // A selected row opens that budget; none opens an empty form, with no alert.
    const auto id = _row_id(c.values, ui::BUDGETS_TABLE, ui::budget_ids(c.db));
    return noted(c.state, KEY_BUDGET_NOTE, ui::budget_dialog(c.db, id), "BUDGETS");
  });
  // No explicit return type is needed, since remove_budget already returns std::optional<Outcome>.
  dispatch.add("ACT:DEL_BUDGET", [](ActionContext& c) { return remove_budget(c.values, c.db, c.state); });
}

void register_payee_handlers(Dispatch& dispatch) {
  dispatch.add("ACT:PAY_FILTER", [](ActionContext& c) -> std::optional<Outcome> {
    // A filter that names no role gives nothing, and erasing the key lists every role.
    const auto role = ui::role_for_filter(gui::value_text(c.values, ui::PAY_FILTER));
    if (role) {
      c.state.set(KEY_PAY_ROLE, *role);
    } else {
      c.state.erase(KEY_PAY_ROLE);
    }
    return Outcome::nav("PAYEES");
  });
  dispatch.add("ACT:ADD_PAYEE", [](ActionContext& c) -> std::optional<Outcome> {
    return noted(c.state, KEY_PAYEE_NOTE, ui::payee_dialog(c.db), "PAYEES");
  });
  dispatch.add("ACT:EDIT_PAYEE", [](ActionContext& c) -> std::optional<Outcome> {
    const auto payee = _selected_payee(c.values, c.db, c.state);
    // The payee handlers return nothing on a failed selection, so the window stays as it is rather
    // than being rebuilt.
    if (!payee) return std::nullopt;
    return noted(c.state, KEY_PAYEE_NOTE, ui::payee_dialog(c.db, payee->id), "PAYEES");
  });
  dispatch.add("ACT:DELETE_PAYEE", [](ActionContext& c) -> std::optional<Outcome> {
    const auto payee = _selected_payee(c.values, c.db, c.state);
    if (!payee) return std::nullopt;
    return noted(c.state, KEY_PAYEE_NOTE, ui::delete_payee_dialog(c.db, payee->id), "PAYEES");
  });
}

}  // namespace

std::optional<std::int64_t> _selected_account(const gui::Values& values, ledger::Db& db,
                                              const UiState& state) {
  // The id list depends on whether archived accounts are shown, so row positions match the table
  // as displayed.
  return selected_or_alert(values, ui::ACCOUNTS_TABLE,
                           ui::account_ids(db, ui::shows_archived(state.text(KEY_ACCOUNTS_FILTER))),
                           "Select an account from the list first.");
}

// The state is unused here; the signature matches the other helpers.
std::optional<std::int64_t> _selected_category(const gui::Values& values, ledger::Db& db, const UiState&) {
  return selected_or_alert(values, ui::CATEGORIES_TABLE, ui::category_ids(db),
                           "Select a category from the list first.");
}

std::optional<std::int64_t> _selected_budget(const gui::Values& values, ledger::Db& db, const UiState&) {
  return selected_or_alert(values, ui::BUDGETS_TABLE, ui::budget_ids(db),
                           "Select a budget from the list first.");
}

std::optional<SelectedPayee> _selected_payee(const gui::Values& values, ledger::Db& db,
                                             const UiState& state) {
  // An empty selection gets the "select first" alert; a failed id or lookup gets "could not be
  // found".
  const gui::Rows rows = gui::value_rows(values, ui::PAY_TABLE);
  if (rows.empty()) {
    _alert("Select a payee from the list first.");
    return std::nullopt;
  }
  // Payee ids are filtered by the same stored role the screen used, so the selected row maps to
  // the right payee.
  const auto id = _row_id(values, ui::PAY_TABLE, ui::payee_ids(db, state.text(KEY_PAY_ROLE)));
  const auto payee = id ? ledger::get_payee(db, *id) : std::nullopt;
  if (!payee) {
    _alert("That payee could not be found — reload the screen.", true);
    return std::nullopt;
  }
  return SelectedPayee{payee->id, payee->name};
}

std::optional<std::string> _archive_account(ledger::Db& db, std::int64_t account_id) {
  const auto account = ledger::get_account(db, account_id);
  if (!account) {
    _alert("That account could not be found — reload the screen.", true);
    return std::nullopt;
  }
  // Bringing an account back needs no confirmation; archiving asks first.
  if (account->archived) {
    ledger::archive_account(db, account_id, false);
    return "Brought " + account->name + " back — it counts towards your balances again.";
  }
  if (!_confirm(
          "Archive “" + account->name +
              "”?\n\nIts history stays exactly as it is and it can be brought back at any time. It just "
              "drops off the home screen and out of your balances.",
          "Archive account")) {
    // Cancelling returns nothing, so noted leaves the Accounts note unchanged.
    return std::nullopt;
  }
  ledger::archive_account(db, account_id, true);
  return "Archived " + account->name + " — switch Show to “" + std::string(ui::ACCT_FILTER_ALL) +
         "” to bring it back.";
}

void register_records_handlers(Dispatch& dispatch) {
  // All three families share one table, so an event key used by two of them would throw
  // std::logic_error from add.
  register_account_handlers(dispatch);
  register_category_handlers(dispatch);
  register_payee_handlers(dispatch);
}

}  // namespace hb::shell
