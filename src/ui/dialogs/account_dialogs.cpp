// The account dialog and the opening-balances dialog.
#include <algorithm>

#include "gui/popups.h"
#include "ledger/accounts.h"
#include "ledger/money.h"
#include "ui/blocks.h"
#include "ui/dialogs/account_household.h"
#include "ui/dialogs/record_frame.h"
#include "ui/dialogs/records.h"
#include "ui/screens/accounts.h"

namespace hb::ui {
namespace {

namespace k = account_keys;
namespace frame = record_frame;

constexpr int LABEL_WIDTH = 18;

// Builds the form's account fields. With no account, Name and Opening balance start blank, the
// type starts at "Current account" and the group at GROUP_NONE. With an account, each field is
// filled from its stored values. account_dialog adds the household rows and Save/Cancel after
// these.
gui::Layout account_form(ledger::Db& db, const std::optional<ledger::Account>& account) {
  std::vector<std::string> kinds(ACCOUNT_KIND_ORDER.begin(), ACCOUNT_KIND_ORDER.end());
  std::string kind = "Current account";
  if (account) {
    kind = ledger::kind_label(account->kind);
    // A kind from outside the list is still shown; saving it unchanged is refused.
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.insert(kinds.begin(), kind);
  }
  // An account with no group, or with an empty group name, selects GROUP_NONE in the Group combo
  // below.
  const std::optional<std::string> group = account ? account->group_name : std::nullopt;
  // Only the Type combo is created with events on, so changing the type is the one edit that
  // reaches tick_owed_kinds while the dialog is open.
  gui::Layout form = {
      {frame::label("Name", LABEL_WIDTH),
       gui::Input(k::NAME, account ? account->name : "", {.width = 32, .border = INPUT_BORDER})},
      {frame::label("Type", LABEL_WIDTH), gui::Combo(k::KIND, kinds, kind, {.width = 24, .events = true})},
      {frame::label("Group", LABEL_WIDTH),
       gui::Combo(k::GROUP, group_choices(db, group),
                  group && !group->empty() ? *group : std::string(GROUP_NONE), {.width = 30})},
      frame::hint(
          "A group is only a heading on the home screen — “Daily”, “Cards”, “Savings”. Pick one from the "
          "list, or “(no group)” to sit under no heading.",
          62, 2),
      {gui::Check("Money I owe — a credit card, store card or loan", k::LIABILITY,
                  account && account->is_liability)},
      {frame::label("Opening balance", LABEL_WIDTH),
       gui::Input(k::OPENING, account ? pence_to_str(account->opening_balance_pence) : "",
                  {.width = 14, .border = INPUT_BORDER})},
      frame::hint(
          "Where the account stood the day you started keeping it here. It is a figure you type, not a "
          "transaction, so it never appears in the register. Leave it blank for none.",
          62, 3),
  };
  return form;
}

// Each account gets one box, keyed by opening_key(account_id), so a submit can map every box back
// to its account. Each box starts with the stored opening balance formatted by pence_to_str.
gui::Layout opening_form(const std::vector<OpeningRow>& rows) {
  gui::Layout boxes;
  for (const auto& row : rows) {
    boxes.push_back({gui::Text(row.name, {.width = 26}),
                     gui::Input(opening_key(row.account_id), pence_to_str(row.opening_pence),
                                {.width = 14, .border = INPUT_BORDER})});
  }
  // The boxes sit in a scrolling column of fixed pixel size, so a long list of accounts scrolls
  // rather than growing the window.
  return {
      {gui::Text("Opening balances", {.font = gui::sans(12, gui::FontStyle::Bold), .colour = P.dark})},
      frame::hint(
          "Where each account stood the day you started keeping it here. Nothing is written until you "
          "press Save, and a box left blank is left alone.",
          60, 2),
      {gui::Column(std::move(boxes), {.scroll_y = true, .pixel_width = 470, .pixel_height = 300})},
      frame::save_cancel(),
  };
}

// Picking a type that is plainly money owed ticks "Money I owe"; the user may
// still untick it, and no other type unticks it.
void tick_owed_kinds(gui::Window& window, const gui::Event& event) {
  // Events from any other element are ignored. The handler only ever ticks the box and never
  // clears it.
  if (event.key != k::KIND) return;
  if (_kind_is_owed(gui::value_text(event.values, k::KIND))) window.update(k::LIABILITY, {.checked = true});
}

}  // namespace

// True only when the label equals kind_label of one of the five codes listed here. For example, a
// label equal to kind_label("loan") matches. Every other label gives false.
bool _kind_is_owed(std::string_view label) {
  for (const char* owed : {"credit", "store", "loan", "mortgage", "liability"}) {
    if (ledger::kind_label(owed) == label) return true;
  }
  return false;
}

// With an id the dialog edits that account; without one it adds a new account. A stale id shows an
// error and returns nullopt before any window opens. Otherwise the result is whatever frame::run
// returns.
std::optional<std::string> account_dialog(ledger::Db& db, std::optional<std::int64_t> account_id) {
  std::optional<ledger::Account> account;
  if (account_id) {
    account = ledger::get_account(db, *account_id);
    if (!account) {
      gui::popup_error("That account no longer exists — reload the screen.");
      return std::nullopt;
    }
  }
  gui::Layout form = account_form(db, account);
  // The household rows go between the account fields and Save/Cancel. With no people in the ledger
  // there are no rows, so the form is the account fields alone.
  for (auto& row : account_household_rows(db, account_id)) form.push_back(std::move(row));
  form.push_back(frame::save_cancel());
  gui::Window window(std::move(form),
                     frame::options(account ? ACCOUNT_EDIT_TITLE : ACCOUNT_ADD_TITLE, record_keys::SAVE));
  // Saving goes through submit_account_with_household, so the account and its household rows are
  // written together. tick_owed_kinds handles the form's live events.
  return frame::run(
      window, record_keys::SAVE, "Can't save",
      [&](const gui::Values& values) { return submit_account_with_household(values, db, account_id); },
      tick_owed_kinds);
}

// The accounts are read once, before the window opens. An empty ledger shows an error and returns
// nullopt instead of opening an empty form.
std::optional<std::string> opening_balances_dialog(ledger::Db& db) {
  const std::vector<OpeningRow> rows = opening_balance_rows(db);
  if (rows.empty()) {
    gui::popup_error("There are no accounts to record an opening balance against yet.");
    return std::nullopt;
  }
  gui::Window window(opening_form(rows), frame::options(OPENING_BALANCES_TITLE, record_keys::SAVE));
  return frame::run(window, record_keys::SAVE, "Can't save",
                    [&](const gui::Values& values) { return submit_opening_balances(values, db); });
}

}  // namespace hb::ui
