#include "ui/screens/transactions.h"

#include <set>

#include "ledger/accounts.h"
#include "ledger/money.h"
#include "ledger/plural.h"
#include "ui/blocks.h"
#include "ui/screens/register.h"

namespace hb::ui {

gui::Layout transactions_pane(ledger::Db& db) {
  gui::Layout layout = _title(
      "Transactions",
      std::string("Newest first. A ⇄ transfer row was mirrored into the other account automatically."));

  // Rows of several accounts read one way: money into (+) or out of (-) each
  // row's own account, so a card charge is money out like a current-account spend.
  std::set<std::int64_t> owed;
  for (const auto& a : ledger::list_accounts(db, {.include_archived = true})) {
    if (a.is_liability) owed.insert(a.id);
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& t : ledger::recent_transactions(db, TRANSACTIONS_LIMIT)) {
    const Pence shown = owed.count(t.account_id) ? neg_pence(t.amount_pence) : t.amount_pence;
    // A transfer leg reads as one whether or not it was voided; the Register
    // decides the other way round.
    const char* type = t.is_transfer ? "⇄ transfer" : (t.is_void() ? "void" : "");
    rows.push_back({std::to_string(t.id), t.date, t.account_name.value_or(""),
                    _description(t.payee_name, t.category_name, t.memo), type, pence_to_str(shown)});
  }
  const std::size_t count = rows.size();
  layout.push_back(_table({"ID", "Date", "Account", "Payee / category • memo", "Type", "Amount"},
                          std::move(rows), {3, 11, 18, 34, 11, 13}, TX_TABLE, 18,
                          std::vector<bool>{false, true, true, true, true, true}, true));

  gui::Row actions = {gui::Text(count_of(static_cast<std::int64_t>(count), "transaction"),
                                {.font = gui::sans(9), .colour = P.muted}),
                      gui::Push()};
  for (auto& button : _tx_action_buttons(false)) actions.push_back(std::move(button));
  layout.push_back(std::move(actions));
  layout.push_back(
      _todo("Use the Register screen for a per-account running balance and to reconcile against a bank "
            "statement."));
  return layout;
}

std::vector<std::int64_t> transactions_ids(ledger::Db& db) {
  std::vector<std::int64_t> ids;
  for (const auto& t : ledger::recent_transactions(db, TRANSACTIONS_LIMIT)) ids.push_back(t.id);
  return ids;
}

}  // namespace hb::ui
