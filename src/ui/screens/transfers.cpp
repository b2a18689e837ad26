/*
 * Builds the Transfers pane from the database without writing to it. The form's From and To lists
 * offer the live account names, the date starts at today, and the button only raises
 * "ACT:DO_TRANSFER". Below the form, a table lists the transfer legs found among the newest
 * transactions.
 */
#include "ui/screens/transfers.h"

#include "ledger/accounts.h"
#include "ledger/clock.h"
#include "ledger/money.h"
#include "ui/blocks.h"
#include "ui/dialogs/transaction_submit.h"
#include "ui/screens/transactions.h"

namespace hb::ui {
namespace {

// A fixed-width caption in 10-point sans. Giving "From", "Date" and "Memo" the same width of 6
// lines up the first column of every form row.
gui::Element label(const char* text, int width) {
  return gui::Text(text, {.width = width, .font = gui::sans(10)});
}

}  // namespace

gui::Layout transfers_pane(ledger::Db& db) {
  gui::Layout layout =
      _title("Transfers", std::string("Enter it once — the opposite entry appears in the other "
                                      "account on its own. Both sides are written together, so a "
                                      "half-transfer can never exist."));

  const std::vector<std::string> names = tx_form::_live_account_names(db);
  // With no live accounts both lists start empty. With one account, From takes it and To stays
  // empty, so the two never default to the same account. With {"Current", "Savings"}, From is
  // Current and To is Savings.
  const std::string from = names.empty() ? std::string() : names[0];
  const std::string to = names.size() < 2 ? std::string() : names[1];
  layout.push_back({label("From", 6), gui::Combo("-FROM-", names, from, {.width = 22}), label("To", 4),
                    gui::Combo("-TO-", names, to, {.width = 22})});
  // The date field is pre-filled with clock::today() and can be edited before submitting.
  layout.push_back({label("Date", 6),
                    gui::Input("-DATE-", clock::today(), {.width = 14, .border = INPUT_BORDER}),
                    label("Amount", 8), gui::Input("-AMOUNT-", "", {.width = 14, .border = INPUT_BORDER}),
                    gui::Text("e.g. 250 or £250.00", {.font = gui::sans(9), .colour = P.muted})});
  layout.push_back({label("Memo", 6), gui::Input("-MEMO-", "", {.width = 46, .border = INPUT_BORDER}),
                    gui::Button("Make transfer", "ACT:DO_TRANSFER", {P.white, P.money_in})});
  layout.push_back({gui::Text(
      "Recorded transfer legs",
      {.font = gui::sans(10, gui::FontStyle::Bold), .colour = P.dark, .pad = gui::Pad{0, 0, 6, 0}})});

  // The window of 200 is counted over every transaction, so fewer legs show
  // whenever ordinary rows are among the newest.
  std::vector<std::vector<std::string>> rows;
  for (const auto& t : ledger::recent_transactions(db, TRANSACTIONS_LIMIT)) {
    // Ordinary rows are skipped. They still use up places in the window, so a long run of them can
    // leave the table short or empty.
    if (!t.is_transfer_leg()) continue;
    // A leg with no account name or memo shows an empty cell. The amount is formatted from pence
    // by pence_to_str.
    rows.push_back({t.date, t.account_name.value_or(""), t.memo.value_or(""), pence_to_str(t.amount_pence)});
  }
  // The four widths pair with the four headings in order.
  layout.push_back(
      _table({"Date", "Account", "Memo", "Amount"}, std::move(rows), {11, 22, 34, 13}, TRANSFERS_TABLE, 8));
  return layout;
}

}  // namespace hb::ui
