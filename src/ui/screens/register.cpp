#include "ui/screens/register.h"

#include <algorithm>

#include "ledger/accounts.h"
#include "ledger/money.h"
#include "ui/blocks.h"
#include "ui/dialogs/transaction_submit.h"

namespace hb::ui {
namespace {

constexpr std::size_t VISIBLE_ROWS = 18;

struct Shown {
  std::string account;
  std::vector<std::string> live_names;
  std::vector<ledger::RegisterRow> all;  // the whole register, oldest first
  std::vector<std::size_t> shown;        // positions in `all`: newest first, after the tick filters
};

bool filtered_out(const ledger::RegisterRow& row, bool hide_voided, bool unreconciled_only) {
  // A row cleared before it was voided still counts as cleared.
  return (hide_voided && row.is_void()) || (unreconciled_only && row.cleared);
}

// The one list both the pane and its ids are built from.
std::optional<Shown> shown_rows(ledger::Db& db, const std::optional<std::string>& account_name,
                                bool hide_voided, bool unreconciled_only) {
  std::vector<std::string> names = tx_form::_live_account_names(db);
  const auto account = _shown_account(names, account_name);
  if (!account) return std::nullopt;
  Shown shown{*account, std::move(names), {}, {}};
  shown.all = ledger::account_register(db, ledger::get_account_id_by_name(db, shown.account));
  // Positions rather than copies: a long register is walked, never moved.
  shown.shown.reserve(shown.all.size());
  for (std::size_t i = shown.all.size(); i-- > 0;) {
    if (!filtered_out(shown.all[i], hide_voided, unreconciled_only)) shown.shown.push_back(i);
  }
  return shown;
}

std::vector<std::string> cells(const ledger::RegisterRow& row) {
  const bool is_void = row.is_void();
  return {
      std::to_string(row.id),
      row.date,
      _description(row.payee_name, row.category_name, row.memo),
      is_void ? "void" : (row.transfer_id ? "⇄" : ""),
      pence_to_str(row.amount_pence),
      pence_to_str(row.running_balance_pence),
      is_void ? "—" : (row.cleared ? "✓" : ""),
  };
}

}  // namespace

std::optional<std::string> _shown_account(const std::vector<std::string>& live_names,
                                          const std::optional<std::string>& account_name) {
  if (live_names.empty()) return std::nullopt;
  if (account_name && std::find(live_names.begin(), live_names.end(), *account_name) != live_names.end()) {
    return *account_name;
  }
  return live_names.front();
}

std::string _description(const std::optional<std::string>& payee_name,
                         const std::optional<std::string>& category_name,
                         const std::optional<std::string>& memo) {
  if (payee_name && !payee_name->empty()) return *payee_name;
  if (category_name && !category_name->empty()) return *category_name;
  if (memo) return *memo;
  return {};
}

gui::Row _tx_action_buttons(bool with_reconcile) {
  const gui::ColourPair strong{P.white, P.money_in};
  gui::Row row = {
      gui::Button("＋ Add transaction", "ACT:ADD_TX", PRIMARY),
      gui::Button("✎ Edit selected", "ACT:EDIT_TX", strong),
      gui::Button("⇄ Transfer", "ACT:TRANSFER", strong),
      gui::Button("Void selected", "ACT:VOID_TX", QUIET),
  };
  if (with_reconcile) row.push_back(gui::Button("Reconcile", "ACT:RECONCILE", QUIET));
  return row;
}

gui::Layout register_pane(ledger::Db& db, const std::optional<std::string>& account_name, bool hide_voided,
                          bool unreconciled_only) {
  const auto shown = shown_rows(db, account_name, hide_voided, unreconciled_only);
  if (!shown) {
    gui::Layout layout = _title("Register", std::string("A running-balance view per account."));
    layout.push_back({_todo_cell("No accounts yet — add one from the Accounts screen first.")});
    return layout;
  }

  gui::Layout layout = _title("Register", std::string("One account, running balance, newest first."));

  gui::Row controls = {
      gui::Text("Account", {.width = 9}),
      gui::Combo(
          REG_ACCOUNT, shown->live_names, shown->account,
          {.width = 24, .tooltip = "Pick the account to look at — the register follows it", .events = true}),
      gui::Push(),
      gui::Check("Hide voided", REG_HIDE_VOIDED, hide_voided,
                 {.tooltip = "Hide transactions that have been voided", .events = true}),
      gui::Check("Only unreconciled", REG_UNRECONCILED, unreconciled_only,
                 {.tooltip = "Show only transactions not yet ticked off in Reconcile", .events = true}),
  };
  layout.push_back(std::move(controls));
  // The five buttons do not fit beside the picker in the content column, so
  // they take the next line, right-aligned under the ticks.
  gui::Row buttons = {gui::Push()};
  for (auto& button : _tx_action_buttons(true)) buttons.push_back(std::move(button));
  layout.push_back(std::move(buttons));

  std::vector<std::vector<std::string>> rows;
  rows.reserve(shown->shown.size());
  for (const std::size_t i : shown->shown) rows.push_back(cells(shown->all[i]));
  const std::size_t count = rows.size();
  // The block is built empty and the rows moved in after: handing a long
  // register to it would copy every row once more.
  gui::Row table = _table({"ID", "Date", "Payee / category • memo", "Type", "Amount", "Balance", "Clr"}, {},
                          {3, 11, 30, 7, 13, 13, 4}, REG_TABLE, VISIBLE_ROWS,
                          std::vector<bool>{false, true, true, true, true, true, true}, true);
  table.front().table.rows = std::move(rows);
  table.front().height = static_cast<int>(std::clamp<std::size_t>(count, 4, VISIBLE_ROWS));
  layout.push_back(std::move(table));
  layout.push_back({gui::Text(std::to_string(count) +
                                  " row(s) — Clr: ✓ reconciled, blank = not yet reconciled, — void and never "
                                  "reconcilable.",
                              {.font = gui::sans(9), .colour = P.muted})});
  return layout;
}

std::vector<std::int64_t> register_ids(ledger::Db& db, const std::optional<std::string>& account_name,
                                       bool hide_voided, bool unreconciled_only) {
  std::vector<std::int64_t> ids;
  const auto shown = shown_rows(db, account_name, hide_voided, unreconciled_only);
  if (!shown) return ids;
  ids.reserve(shown->shown.size());
  for (const std::size_t i : shown->shown) ids.push_back(shown->all[i].id);
  return ids;
}

}  // namespace hb::ui
