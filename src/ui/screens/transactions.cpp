#include "ui/screens/transactions.h"

#include "ledger/accounts.h"
#include "ledger/money.h"
#include "ui/blocks.h"
#include "ui/screens/register.h"

namespace hb::ui {

gui::Layout transactions_pane(ledger::Db& db) {
  gui::Layout layout = _title(
      "Transactions",
      std::string("Newest first. A ⇄ transfer row was mirrored into the other account automatically."));

  std::vector<std::vector<std::string>> rows;
  for (const auto& t : ledger::recent_transactions(db, TRANSACTIONS_LIMIT)) {
    // A transfer leg reads as one whether or not it was voided; the Register
    // decides the other way round.
    const char* type = t.is_transfer ? "⇄ transfer" : (t.is_void() ? "void" : "");
    rows.push_back({std::to_string(t.id), t.date, t.account_name.value_or(""),
                    _description(t.payee_name, t.category_name, t.memo), type, pence_to_str(t.amount_pence)});
  }
  const std::size_t count = rows.size();
  layout.push_back(_table({"ID", "Date", "Account", "Payee / category • memo", "Type", "Amount"},
                          std::move(rows), {3, 11, 18, 34, 11, 13}, TX_TABLE, 18,
                          std::vector<bool>{false, true, true, true, true, true}, true));

  gui::Row actions = {
      gui::Text(std::to_string(count) + " transaction(s)", {.font = gui::sans(9), .colour = P.muted}),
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
