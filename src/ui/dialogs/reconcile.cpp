/*
 * Runs the reconcile window: pick an account, type the statement balance, and mark uncleared rows
 * as cleared. reconcile_dialog reads events in a loop. _reconcile_load refills the table and the
 * shared Loaded, which holds the account name and the row ids in table order, then recomputes the
 * differences with _reconcile_diff. _mark and _unclear write cleared flags and then reload, so
 * table row i always matches loaded.ids[i].
 */
#include "ui/dialogs/reconcile.h"

#include <algorithm>

#include "gui/popups.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/error.h"
#include "ledger/money.h"
#include "ledger/plural.h"
#include "ledger/reconcile.h"
#include "ledger/transactions.h"
#include "ledger/trim.h"
#include "ui/blocks.h"
#include "ui/dialogs/transaction_submit.h"
#include "ui/screens/register.h"

namespace hb::ui {
namespace reconcile {

// The account combo and the statement box raise events. The DIFF, CLEARED, CLEARED_DIFF and INFO
// texts start empty and are filled by _reconcile_load and _reconcile_diff.
gui::Layout _reconcile_layout(const std::vector<std::string>& accounts, const std::string& account) {
  gui::Layout layout = {
      {gui::Text("Account", {.width = 8}),
       gui::Combo(ACCOUNT, accounts, account, {.width = 24, .events = true})},
      {gui::Text("Statement balance", {.width = 15}),
       gui::Input(STATEMENT, "", {.width = 16, .events = true, .border = INPUT_BORDER}),
       gui::Text("difference from register:", {.font = gui::sans(9), .colour = P.muted}),
       gui::Text("",
                 {.key = DIFF, .width = 14, .font = gui::sans(10, gui::FontStyle::Bold), .colour = P.dark})},
      {gui::Text("Cleared balance", {.width = 15}),
       gui::Text("", {.key = CLEARED, .width = 16, .font = gui::sans(10), .colour = P.dark}),
       gui::Text("difference from cleared:", {.font = gui::sans(9), .colour = P.muted}),
       gui::Text("", {.key = CLEARED_DIFF,
                      .width = 14,
                      .font = gui::sans(10, gui::FontStyle::Bold),
                      .colour = P.dark})},
      {gui::Text("Uncleared rows", {.font = gui::sans(10, gui::FontStyle::Bold), .colour = P.dark})},
  };
  // Three columns: date, description and amount, with widths 12, 34 and 14.
  gui::Row table = _table({"Date", "Description", "Amount"}, {}, {12, 34, 14}, TABLE, 10);
  // Always ten lines, however many rows are loaded later.
  table.front().height = 10;
  layout.push_back(std::move(table));
  layout.push_back({gui::Text("", {.key = INFO, .width = 50, .font = gui::sans(9), .colour = P.muted})});
  layout.push_back({gui::Button("Mark selected cleared", CLEAR_SEL, QUIET),
                    gui::Button("Mark all cleared", CLEAR_ALL, QUIET),
                    gui::Button("Unmark all", UNCLEAR_ALL, QUIET), gui::Push(),
                    gui::Button("Close", CLOSE, PRIMARY, {.width = 10})});
  return layout;
}

// loaded.ids is rebuilt in the same order as the table rows, so a selected row index maps straight
// to its transaction id.
void _reconcile_load(gui::Window& window, ledger::Db& db, const std::string& account_name, Loaded& loaded) {
  const std::int64_t account_id = ledger::get_account_id_by_name(db, account_name);
  std::vector<std::vector<std::string>> rows;
  loaded.account = account_name;
  loaded.ids.clear();
  for (const auto& row : ledger::uncleared_rows(db, account_id)) {
    loaded.ids.push_back(row.id);
    rows.push_back({row.date, _description(row.payee_name, row.category_name, row.memo),
                    pence_to_str(row.amount_pence)});
  }
  window.update(TABLE, {.rows = std::move(rows)});
  // Setting the combo keeps it showing the loaded account when a reload follows a mark or unmark.
  window.update(ACCOUNT, {.value = account_name});
  window.update(INFO, {.value = count_of(static_cast<std::int64_t>(loaded.ids.size()), "uncleared row") +
                                " for " + account_name + "."});
  // A first look shows a difference of £0.00; a typed figure is kept across accounts.
  if (std::get<std::string>(window.value(STATEMENT)).empty()) {
    window.update(STATEMENT, {.value = pence_to_str(ledger::accrued_balance(db, account_id))});
  }
  // Reads the window's current values rather than an event's, so a statement figure filled in just
  // above is included.
  _reconcile_diff(window, db, window.values(), loaded);
}

// Does nothing before the first load. A blank statement counts as zero, so the differences still
// show.
void _reconcile_diff(gui::Window& window, ledger::Db& db, const gui::Values& values, const Loaded& loaded) {
  if (loaded.account.empty()) return;
  const std::string text = gui::value_text(values, STATEMENT);
  Pence statement = 0;
  if (!ledger::detail::trim(text).empty()) {
    try {
      statement = str_to_pence(text);
    } catch (const ledger::Error&) {
      return;  // half-typed: keep the last difference
    }
  }
  const std::int64_t account_id = ledger::get_account_id_by_name(db, loaded.account);
  // CLEARED_DIFF is the statement minus the cleared balance; for example, 12000 pence against
  // 10000 cleared gives 2000.
  window.update(DIFF, {.value = pence_to_str(ledger::statement_difference(db, account_id, statement))});
  const Pence cleared = ledger::cleared_balance(db, account_id);
  window.update(CLEARED, {.value = pence_to_str(cleared)});
  window.update(CLEARED_DIFF, {.value = pence_to_str(sub_pence(statement, cleared))});
}

// With no selection every loaded row is marked; with a set, only the loaded rows in it. If nothing
// is chosen, nothing is written and nothing reloads.
void _mark(gui::Window& window, ledger::Db& db, Loaded& loaded,
           const std::optional<std::set<std::int64_t>>& selected) {
  std::vector<std::int64_t> chosen;
  for (const auto id : loaded.ids) {
    if (!selected || selected->count(id)) chosen.push_back(id);
  }
  if (chosen.empty()) return;
  (void)ledger::set_cleared(db, chosen);
  _reconcile_load(window, db, loaded.account, loaded);
}

// Unmarks every cleared, non-void row in the account, not just the loaded rows, which are all
// uncleared. It then reloads.
void _unclear(gui::Window& window, ledger::Db& db, Loaded& loaded) {
  const auto ids = _all_rows(db, ledger::get_account_id_by_name(db, loaded.account));
  (void)ledger::set_cleared(db, ids, {.cleared = false});
  _reconcile_load(window, db, loaded.account, loaded);
}

// Collects the ids of every cleared row in the account's register that is not void.
std::vector<std::int64_t> _all_rows(ledger::Db& db, std::int64_t account_id) {
  std::vector<std::int64_t> ids;
  for (const auto& row : ledger::account_register(db, account_id)) {
    if (!row.is_void() && row.cleared) ids.push_back(row.id);
  }
  return ids;
}

}  // namespace reconcile

void reconcile_dialog(ledger::Db& db, const std::optional<std::string>& default_account) {
  using namespace reconcile;
  const std::vector<std::string> accounts = tx_form::_live_account_names(db);
  if (accounts.empty()) {
    gui::popup_error("Add an account first.");
    return;
  }
  // The suggested account is used only when it is in the live list; otherwise the first account is
  // used.
  const std::string start =
      default_account && std::find(accounts.begin(), accounts.end(), *default_account) != accounts.end()
          ? *default_account
          : accounts.front();
  // The window has no close box, so it ends through the Close button or a closed event.
  gui::Window window(_reconcile_layout(accounts, start), {.title = RECONCILE_TITLE,
                                                          .modal = true,
                                                          .font = gui::sans(10),
                                                          .background = P.bg,
                                                          .resizable = false,
                                                          .close_box = false});
  Loaded loaded;
  _reconcile_load(window, db, start, loaded);
  while (true) {
    const gui::Event event = window.read();
    if (event.closed() || event.key == CLOSE) return;
    if (event.key == ACCOUNT) {
      const std::string picked = gui::value_text(event.values, ACCOUNT);
      // An empty pick from the combo leaves the current account loaded.
      if (!picked.empty()) _reconcile_load(window, db, picked, loaded);
    } else if (event.key == STATEMENT) {
      _reconcile_diff(window, db, event.values, loaded);
    } else if (event.key == CLEAR_SEL) {
      std::set<std::int64_t> selected;
      // Selected table indices are turned into ids through loaded.ids. An index outside the loaded
      // range is dropped.
      for (const int row : gui::value_rows(event.values, TABLE)) {
        if (row >= 0 && static_cast<std::size_t>(row) < loaded.ids.size()) selected.insert(loaded.ids[row]);
      }
      // With no rows selected, nothing is written.
      if (!selected.empty()) _mark(window, db, loaded, selected);
    } else if (event.key == CLEAR_ALL) {
      _mark(window, db, loaded);
    } else if (event.key == UNCLEAR_ALL) {
      _unclear(window, db, loaded);
    }
  }
}

}  // namespace hb::ui
