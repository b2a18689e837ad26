/*
 * Handles the actions of the Register, Transactions and Transfers screens. Each handler reads the
 * window's values and works on the ledger through a dialog or a ledger call. It then puts a
 * one-line result in the state's status note and returns an Outcome naming the screen to rebuild,
 * or nothing when the user backed out or an alert was shown. Selected table rows become
 * transaction ids by reading the ids of the view the table was built with, so the Register's state
 * flags must match what its pane used. register_register_handlers binds each event key, including
 * both table keys, to these handlers.
 */
#include "shell/handlers/register.h"

#include <vector>

#include "ledger/error.h"
#include "ledger/money.h"
#include "ledger/plural.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "ledger/trim.h"
#include "ledger/typed_date.h"
#include "shell/popups.h"
#include "shell/selection.h"
#include "ui/dialogs/reconcile.h"
#include "ui/dialogs/transaction.h"
#include "ui/dialogs/transaction_submit.h"
#include "ui/screens/register.h"
#include "ui/screens/transactions.h"

namespace hb::shell {
namespace {

constexpr const char* SELECT_TO_EDIT = "Select a transaction to edit first.";
constexpr const char* SELECT_TO_VOID = "Select a transaction to void first.";

// The screen to rebuild after an action: the current one, or `fallback`.
Outcome back_to(const UiState& state, const char* fallback) {
  // Rebuilds the screen the state names, falling back only when KEY_SCREEN is unset. For example,
  // adding from the Transactions screen rebuilds Transactions, not the "REGISTER" fallback.
  return Outcome::nav(state.text(KEY_SCREEN).value_or(fallback));
}

bool has(const gui::Values& values, const char* key) { return values.count(key) != 0; }

// The register's shown account, when the window has the picker.
std::optional<std::string> picker_account(const gui::Values& values) {
  // Without the picker, nothing is passed on rather than an empty account name.
  if (!has(values, ui::REG_ACCOUNT)) return std::nullopt;
  return gui::value_text(values, ui::REG_ACCOUNT);
}

// The Register's ids at these rows of the view the pane was built with; only
// those rows are read, however long the account.
std::vector<std::int64_t> register_ids_at(ledger::Db& db, const gui::Values& values, const UiState& state,
                                          const gui::Rows& rows) {
  // The defaults here (hide voided on, unreconciled only off) must agree with those the pane was
  // built with. Otherwise the same row positions map to other ids and the wrong transaction is
  // picked.
  return ui::register_ids_at(db, gui::value_text(values, ui::REG_ACCOUNT),
                             state.flag(KEY_REGISTER_HIDE_VOIDED, true),
                             state.flag(KEY_REGISTER_UNRECONCILED_ONLY, false), rows);
}

// What an action did goes on the window's status line, read at a glance,
// rather than in a box that must be dismissed after every save.
void say_done(UiState& state, const std::string& message) { state.set(KEY_STATUS_NOTE, message); }

std::optional<Outcome> edit(ledger::Db& db, std::int64_t id, const std::string& account, UiState& state,
                            const char* fallback) {
  // A reconciled row matches a statement already: changing it is asked for first.
  const auto row = ledger::get_transaction(db, id);
  // Only a cleared row with status "normal" counts as reconciled, so a cleared void is not asked
  // about. When the row cannot be read, no question is asked and the dialog still opens.
  if (row && row->cleared && row->status == "normal" &&
      !_confirm("This transaction is reconciled: it was ticked against a bank statement.\n\nEdit it anyway? "
                "Changing its amount or date clears the tick, so it must be checked again.",
                "Edit reconciled transaction")) {
    return std::nullopt;
  }
  const auto status = ui::edit_transaction_dialog(db, id, account);
  // An empty status is treated the same as none: nothing is noted and no screen is rebuilt.
  if (!status || status->empty()) return std::nullopt;
  say_done(state, *status);
  return back_to(state, fallback);
}

// The auto parameter makes this a template, so both the picker's text and the ticks' bools reach
// state.set. It always rebuilds REGISTER because only the register's own controls call it.
std::optional<Outcome> set_and_rebuild(UiState& state, const char* key, auto value) {
  state.set(key, value);
  return Outcome::nav("REGISTER");
}

}  // namespace

// The checks run in order: both names, distinct names, both found, amount, then date. Each failure
// alerts and returns nothing, so the ledger is written only after every check passes.
std::optional<std::string> do_transfer(ledger::Db& db, const gui::Values& values) {
  const std::string from_name = gui::value_text(values, "-FROM-");
  const std::string to_name = gui::value_text(values, "-TO-");
  if (from_name.empty() || to_name.empty()) {
    _alert("Choose both a 'From' and a 'To' account.", true);
    return std::nullopt;
  }
  // Compared by name before any lookup, so choosing the same account twice never reaches the
  // ledger.
  if (from_name == to_name) {
    _alert("A transfer needs two different accounts.", true);
    return std::nullopt;
  }
  const auto from = _find_account(db, from_name);
  const auto to = _find_account(db, to_name);
  if (!from || !to) {
    _alert("That account could not be found — reload the screen.", true);
    return std::nullopt;
  }
  Pence amount = 0;
  try {
    // Unreadable text makes str_to_pence throw ledger::Error, whose message is shown after
    // "Amount: ".
    amount = str_to_pence(gui::value_text(values, "-AMOUNT-"));
  } catch (const ledger::Error& e) {
    _alert(std::string("Amount: ") + e.what(), true);
    return std::nullopt;
  }
  // Zero and negative amounts are both refused here. A transfer's direction comes only from the
  // From and To choices.
  if (amount <= 0) {
    _alert("The amount must be more than zero.", true);
    return std::nullopt;
  }
  std::string date;
  try {
    date = ledger::require_typed_date(gui::value_text(values, "-DATE-"), "Date");
  } catch (const ledger::Error& e) {
    _alert(std::string("Transfer failed: ") + e.what(), true);
    return std::nullopt;
  }
  // A blank memo gives each leg its own default, such as "Transfer to Savings" on the From leg and
  // "Transfer from Current" on the To leg. A typed memo goes on both legs.
  const std::string memo = ledger::detail::trim(gui::value_text(values, "-MEMO-"));
  ledger::TransferPair pair;
  try {
    pair = ledger::make_transfer(db, from->id, to->id, date, amount,
                                 {.memo_from = memo.empty() ? "Transfer to " + to->name : memo,
                                  .memo_to = memo.empty() ? "Transfer from " + from->name : memo});
  } catch (const ledger::Error& e) {
    _alert(std::string("Transfer failed: ") + e.what(), true);
    return std::nullopt;
  }
  (void)pair;
  // The returned pair is not needed. The status names the amount as pence_to_str prints it and
  // both accounts.
  return "Transferred " + pence_to_str(amount) + " from " + from->name + " to " + to->name + ".";
}

// The Register table is checked before the Transactions table. Only the first selected row is
// edited, even when several are picked.
std::optional<Outcome> _edit_selected(const gui::Values& values, ledger::Db& db, UiState& state) {
  // Which table the window shows decides, not which button was pressed.
  if (has(values, ui::REG_TABLE)) {
    const gui::Rows selected = gui::value_rows(values, ui::REG_TABLE);
    // An empty selection skips reading the ledger.
    const auto ids = selected.empty() ? std::vector<std::int64_t>{}
                                      : register_ids_at(db, values, state, {selected.front()});
    if (ids.empty()) {
      _alert(SELECT_TO_EDIT);
      return std::nullopt;
    }
    return edit(db, ids.front(), gui::value_text(values, ui::REG_ACCOUNT), state, "REGISTER");
  }
  if (has(values, ui::TX_TABLE)) {
    // _row_id maps the selected row through the Transactions view's ids.
    const auto id = _row_id(values, ui::TX_TABLE, ui::transactions_ids(db));
    if (!id) {
      _alert(SELECT_TO_EDIT);
      return std::nullopt;
    }
    // The Transactions table spans every account, so the row is read again to learn which
    // account's name the edit dialog is given.
    const auto row = ledger::get_transaction(db, *id);
    if (!row) {
      _alert("That transaction could not be found — reload the screen.", true);
      return std::nullopt;
    }
    return edit(db, *id, ui::acct_row_to_name(db, row->account_id), state, "TRANSACTIONS");
  }
  _alert(SELECT_TO_EDIT);
  return std::nullopt;
}

// The window is accepted for the handler's signature but is not used here.
std::optional<Outcome> _void_selected(const gui::Values& values, ledger::Db& db, gui::Window& window,
                                      UiState& state) {
  (void)window;
  const bool on_register = has(values, ui::REG_TABLE);
  if (!on_register && !has(values, ui::TX_TABLE)) {
    _alert(SELECT_TO_VOID);
    return std::nullopt;
  }
  const char* table = on_register ? ui::REG_TABLE : ui::TX_TABLE;
  const gui::Rows selected = gui::value_rows(values, table);
  std::vector<std::int64_t> ids;
  if (on_register) {
    ids = register_ids_at(db, values, state, selected);
  } else {
    const std::vector<std::int64_t> shown = ui::transactions_ids(db);
    // Positions outside the shown ids are skipped without a word. For example, three shown ids and
    // a selection of {1, 5} yield one id.
    for (const int position : selected) {
      if (position >= 0 && static_cast<std::size_t>(position) < shown.size()) ids.push_back(shown[position]);
    }
  }
  if (ids.empty()) {
    _alert(SELECT_TO_VOID);
    return std::nullopt;
  }
  // Counts the reconciled rows among those about to be voided, using the same test as editing.
  std::int64_t reconciled = 0;
  for (const auto id : ids) {
    const auto row = ledger::get_transaction(db, id);
    if (row && row->cleared && row->status == "normal") ++reconciled;
  }
  std::string warning;
  if (reconciled > 0) {
    // One id reads "It is". With several, the phrase is count_of over the reconciled count only,
    // such as 2 reconciled out of 3 selected, with "of them are".
    warning = "\n\n" +
              (ids.size() == 1 ? std::string("It is") : count_of(reconciled, "of them is", "of them are")) +
              " reconciled against a bank statement: the cleared balance will change.";
  }
  if (!_confirm(
          "Void " + count_of(static_cast<std::int64_t>(ids.size()), "transaction") + "?" + warning +
              "\n\nThis keeps your books balanced. You can step back afterwards with Undo last change on "
              "the Settings screen.",
          "Void transaction")) {
    return std::nullopt;
  }
  // The status reports the count apply_void_many returns, not the number of ids asked for.
  const std::int64_t count = ledger::apply_void_many(db, ids);
  say_done(state, "Voided " + count_of(count, "transaction") + ".");
  return back_to(state, "TRANSACTIONS");
}

void register_register_handlers(Dispatch& dispatch) {
  dispatch.add(ui::REG_ACCOUNT, [](ActionContext& c) {
    return set_and_rebuild(c.state, KEY_REGISTER_ACCOUNT, gui::value_text(c.values, ui::REG_ACCOUNT));
  });
  dispatch.add(ui::REG_HIDE_VOIDED, [](ActionContext& c) {
    return set_and_rebuild(c.state, KEY_REGISTER_HIDE_VOIDED, gui::value_flag(c.values, ui::REG_HIDE_VOIDED));
  });
  dispatch.add(ui::REG_UNRECONCILED, [](ActionContext& c) {
    return set_and_rebuild(c.state, KEY_REGISTER_UNRECONCILED_ONLY,
                           gui::value_flag(c.values, ui::REG_UNRECONCILED));
  });
  // A transfer always returns to TRANSFERS, whichever screen is current.
  dispatch.add("ACT:DO_TRANSFER", [](ActionContext& c) -> std::optional<Outcome> {
    const auto status = do_transfer(c.db, c.values);
    if (!status) return std::nullopt;
    say_done(c.state, *status);
    return Outcome::nav("TRANSFERS");
  });
  dispatch.add("ACT:ADD_TX", [](ActionContext& c) -> std::optional<Outcome> {
    const auto status = ui::add_transaction_dialog(c.db, picker_account(c.values));
    if (!status || status->empty()) return std::nullopt;
    say_done(c.state, *status);
    return back_to(c.state, "REGISTER");
  });
  dispatch.add("ACT:VOID_TX",
               [](ActionContext& c) { return _void_selected(c.values, c.db, c.window, c.state); });
  // One handler serves the Edit button and events from both tables. _edit_selected then decides by
  // which table the window has.
  for (const char* event : {"ACT:EDIT_TX", ui::REG_TABLE, ui::TX_TABLE}) {
    dispatch.add(event, [](ActionContext& c) { return _edit_selected(c.values, c.db, c.state); });
  }
  dispatch.add("ACT:RECONCILE", [](ActionContext& c) -> std::optional<Outcome> {
    // The reconcile dialog's result is not read, so the screen is rebuilt even when the dialog is
    // cancelled.
    ui::reconcile_dialog(c.db, picker_account(c.values));
    return back_to(c.state, "REGISTER");
  });
}

}  // namespace hb::shell
