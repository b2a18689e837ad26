#include "shell/panes.h"

#include "shell/handlers/reports.h"
#include "shell/screens.h"
#include "ui/home.h"
#include "ui/screens/placeholder.h"
#include "ui/screens/register.h"
#include "ui/screens/transactions.h"
#include "ui/screens/transfers.h"

namespace hb::shell {
namespace {

Pane placeholder(const char* screen_id) {
  return {[screen_id](ledger::Db&, const UiState&) {
            return ui::placeholder_pane(screen_label(screen_id).value_or(screen_id));
          },
          {}};
}

gui::Layout register_pane(ledger::Db& db, const UiState& state) {
  return ui::register_pane(db, state.text("register_account"), state.flag("register_hide_voided", true),
                           state.flag("register_unreconciled_only", false));
}

gui::Layout home_pane(ledger::Db& db, const UiState& state) {
  return ui::home::layout(db, state.text("home_note"), state.text("announcements"));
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
    {"ACCOUNTS", placeholder("ACCOUNTS")},
    {"TRANSACTIONS", {[](ledger::Db& db, const UiState&) { return ui::transactions_pane(db); }, {}}},
    {"TRANSFERS", {[](ledger::Db& db, const UiState&) { return ui::transfers_pane(db); }, {}}},
    {"IMPORT", placeholder("IMPORT")},
    {"SCHEDULES", placeholder("SCHEDULES")},
    {"REPORTS", reports_pane_entry()},
    {"BUDGETS", placeholder("BUDGETS")},
    {"CATEGORIES", placeholder("CATEGORIES")},
    {"PAYEES", placeholder("PAYEES")},
    {"SETTINGS", placeholder("SETTINGS")},
};

gui::Layout build_pane(ledger::Db& db, const UiState& state, const std::string& screen) {
  if (const auto it = PANE_BUILDERS.find(screen); it != PANE_BUILDERS.end())
    return it->second.build(db, state);
  return ui::home::layout(db);
}

}  // namespace hb::shell
