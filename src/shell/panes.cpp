#include "shell/panes.h"

#include "shell/handlers/import.h"
#include "shell/handlers/reports.h"
#include "shell/handlers/schedules.h"
#include "shell/handlers/settings.h"
#include "shell/screens.h"
#include "ui/blocks.h"
#include "ui/home.h"
#include "ui/screens/accounts.h"
#include "ui/screens/budgets.h"
#include "ui/screens/categories.h"
#include "ui/screens/payees.h"
#include "ui/screens/register.h"
#include "ui/screens/transactions.h"
#include "ui/screens/transfers.h"

namespace hb::shell {
namespace {

gui::Layout register_pane(ledger::Db& db, const UiState& state) {
  return ui::register_pane(db, state.text("register_account"), state.flag("register_hide_voided", true),
                           state.flag("register_unreconciled_only", false));
}

gui::Layout home_pane(ledger::Db& db, const UiState& state) {
  return ui::home::layout(db, state.text("home_note"), state.text("announcements"));
}

gui::Layout accounts_pane(ledger::Db& db, const UiState& state) {
  return ui::accounts_pane(db, ui::shows_archived(state.text("accounts_filter")), state.text("account_note"));
}

gui::Layout categories_pane(ledger::Db& db, const UiState& state) {
  return ui::categories_pane(db, state.text("category_note"));
}

gui::Layout budgets_pane(ledger::Db& db, const UiState& state) {
  return ui::budgets_pane(db, state.text("budget_note"));
}

gui::Layout payees_pane(ledger::Db& db, const UiState& state) {
  return ui::payees_pane(db, state.text("payee_note"), state.text("pay_role"));
}

}  // namespace

// Options each screen takes from the state record (key; default when absent):
//   REGISTER      register_account; register_hide_voided (true); register_unreconciled_only (false)
//   REPORTS       report, period, search, tx_filters
//   IMPORT        import_preview, import_result, imp_file_path (""), import_flip (false), imp_account ("")
//   SCHEDULES     schedule_note
//   PAYEES        payee_note, pay_role
//   SETTINGS      paths::backups_dir(), backup_note, channel_note
//   HOME          home_note, announcements
//   ACCOUNTS      ui::shows_archived(accounts_filter), account_note
//   CATEGORIES    category_note
//   BUDGETS       budget_note
//   TRANSACTIONS, TRANSFERS: the connection only
const std::map<std::string, Pane, std::less<>> PANE_BUILDERS = {
    {"HOME", {home_pane, {}}},
    {"REGISTER", {register_pane, {}}},
    {"ACCOUNTS", {accounts_pane, {}}},
    {"TRANSACTIONS", {[](ledger::Db& db, const UiState&) { return ui::transactions_pane(db); }, {}}},
    {"TRANSFERS", {[](ledger::Db& db, const UiState&) { return ui::transfers_pane(db); }, {}}},
    {"IMPORT", {import_screen_pane, {}}},
    {"SCHEDULES", {schedules_screen_pane, {}}},
    {"REPORTS", reports_pane_entry()},
    {"BUDGETS", {budgets_pane, {}}},
    {"CATEGORIES", {categories_pane, {}}},
    {"PAYEES", {payees_pane, {}}},
    {"SETTINGS", {settings_screen_pane, {}}},
};

gui::Layout build_pane(ledger::Db& db, const UiState& state, const std::string& screen) {
  if (const auto it = PANE_BUILDERS.find(screen); it != PANE_BUILDERS.end())
    return it->second.build(db, state);
  return ui::home::layout(db);
}

}  // namespace hb::shell
