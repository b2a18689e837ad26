/*
 * Builds the Register pane and the id lists used to turn table rows back into transactions.
 * shown_view resolves the account, falling back to the first live one, and the view with both tick
 * filters; register_pane, register_ids and register_ids_at all go through it, so they agree on the
 * account and the rows. The table fetches rows as needed through RegisterSource, which wraps
 * ledger::RegisterPages and turns each row into display cells.
 */
#include "ui/screens/register.h"

#include <algorithm>

#include "ledger/accounts.h"
#include "ledger/money.h"
#include "ledger/pages.h"
#include "ui/blocks.h"
#include "ui/dialogs/transaction_submit.h"

namespace hb::ui {
namespace {

constexpr int VISIBLE_ROWS = 18;

// The account a Register shows and the listing of its rows.
struct Shown {
  // The account actually shown, which may differ from the one asked for.
  std::string account;
  // Every live account name, kept for the account combo.
  std::vector<std::string> live_names;
  ledger::RegisterView view;
};

// Nullopt only when there are no live accounts.
std::optional<Shown> shown_view(ledger::Db& db, const std::optional<std::string>& account_name,
                                bool hide_voided, bool unreconciled_only) {
  std::vector<std::string> names = tx_form::_live_account_names(db);
  const auto account = _shown_account(names, account_name);
  if (!account) return std::nullopt;
  const std::int64_t id = ledger::get_account_id_by_name(db, *account);
  return Shown{*account, std::move(names), {id, hide_voided, unreconciled_only}};
}

// Seven cells in the headings' order; a void row shows "void" and a dash in Clr whatever its
// transfer or cleared state.
std::vector<std::string> cells(const ledger::RegisterRow& row) {
  const bool is_void = row.is_void();
  return {
      std::to_string(row.id),
      row.date,
      _description(row),
      is_void ? "void" : (row.transfer_id ? "⇄" : ""),
      pence_to_str(row.amount_pence),
      pence_to_str(row.running_balance_pence),
      is_void ? "—" : (row.cleared ? "✓" : ""),
  };
}

// The Register's rows as the table asks for them: a long account is never
// read whole, and every balance is still the exact one after its row.
class RegisterSource : public gui::TableSource {
 public:
  // The pages object is built once per pane, so row_count and every later rows() call read the
  // same listing.
  RegisterSource(ledger::Db& db, const ledger::RegisterView& view) : pages_(db, view) {}
  [[nodiscard]] std::size_t row_count() const override { return static_cast<std::size_t>(pages_.count()); }
  // The table asks for a window, e.g. first 36 and count 18 for the third screenful, and only
  // those rows are fetched.
  [[nodiscard]] std::vector<std::vector<std::string>> rows(std::size_t first, std::size_t count) override {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : pages_.rows(static_cast<std::int64_t>(first), static_cast<std::int64_t>(count)))
      out.push_back(cells(row));
    return out;
  }

 private:
  ledger::RegisterPages pages_;
};

}  // namespace

std::optional<std::string> _shown_account(const std::vector<std::string>& live_names,
                                          const std::optional<std::string>& account_name) {
  if (live_names.empty()) return std::nullopt;
  // A name that is not live, or no name, falls to the first live name.
  if (account_name && std::find(live_names.begin(), live_names.end(), *account_name) != live_names.end()) {
    return *account_name;
  }
  return live_names.front();
}

std::string _description(const std::optional<std::string>& payee_name,
                         const std::optional<std::string>& category_name,
                         const std::optional<std::string>& memo) {
  // An absent string and an empty one are both treated as not given.
  const auto given = [](const std::optional<std::string>& s) { return s && !s->empty(); };
  std::string text = given(payee_name) ? *payee_name : std::string();
  // Separators go only between present parts: payee "Shop", no category, memo "milk" gives "Shop •
  // milk".
  if (given(category_name)) text += (text.empty() ? "" : " / ") + *category_name;
  if (given(memo)) text += (text.empty() ? "" : " • ") + *memo;
  return text;
}

std::string _description(const ledger::RegisterRow& row) {
  // A row that is not a transfer, or whose other account name is missing, is described like an
  // ordinary row.
  if (!row.transfer_id || !row.other_account_name)
    return _description(row.payee_name, row.category_name, row.memo);
  const std::string leg = (row.transfer_in ? "Transfer from " : "Transfer to ") + *row.other_account_name;
  // A memo equal to the generated leg text, or empty, is dropped, so "Transfer to Savings" is not
  // shown twice.
  const bool default_memo = row.memo && (*row.memo == leg || row.memo->empty());
  return _description(leg, row.category_name, default_memo ? std::nullopt : row.memo);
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
  const auto shown = shown_view(db, account_name, hide_voided, unreconciled_only);
  // Without a live account only the title and a hint come back, with no controls or table.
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

  // The row count is read before the source is moved into the table, for the footer.
  auto source = std::make_shared<RegisterSource>(db, shown->view);
  const std::size_t count = source->row_count();
  // The seven headings, widths and flags must line up with the seven cells that cells() produces.
  layout.push_back(_paged_table({"ID", "Date", "Payee / category • memo", "Type", "Amount", "Balance", "Clr"},
                                std::move(source), {3, 11, 30, 7, 13, 13, 4}, REG_TABLE, VISIBLE_ROWS,
                                std::vector<bool>{false, true, true, true, true, true, true}, true));
  layout.push_back({gui::Text(std::to_string(count) +
                                  " row(s) — Clr: ✓ reconciled, blank = not yet reconciled, — void and never "
                                  "reconcilable.",
                              {.font = gui::sans(9), .colour = P.muted})});
  return layout;
}

std::vector<std::int64_t> register_ids(ledger::Db& db, const std::optional<std::string>& account_name,
                                       bool hide_voided, bool unreconciled_only) {
  std::vector<std::int64_t> ids;
  const auto shown = shown_view(db, account_name, hide_voided, unreconciled_only);
  if (!shown) return ids;
  // Reads the whole listing in one call, unlike the paged table.
  ledger::RegisterPages pages(db, shown->view);
  for (const auto& row : pages.rows(0, pages.count())) ids.push_back(row.id);
  return ids;
}

std::vector<std::int64_t> register_ids_at(ledger::Db& db, const std::optional<std::string>& account_name,
                                          bool hide_voided, bool unreconciled_only, const gui::Rows& rows) {
  const auto shown = shown_view(db, account_name, hide_voided, unreconciled_only);
  if (!shown) return {};
  // Resolves the account and filters as the pane does, so a table row index means the same row
  // here.
  return ledger::RegisterPages(db, shown->view).ids_at(rows);
}

}  // namespace hb::ui
