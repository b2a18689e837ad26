#include "ui/dialogs/transaction.h"

#include <algorithm>
#include <cstdlib>

#include "gui/popups.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "ui/blocks.h"
#include "ui/dialogs/record_frame.h"
#include "ui/dialogs/transaction_split.h"

namespace hb::ui {
namespace {

namespace k = tx_keys;
using tx_form::FormStart;

constexpr int LABEL_WIDTH = 8;

gui::Element label(const char* text, const char* key = "") {
  return gui::Text(text, {.key = key, .width = LABEL_WIDTH});
}

// Return in a one-line input saves; Escape (a modal window's close) cancels.
gui::WindowOptions dialog_options(const char* title) { return record_frame::options(title, k::SAVE); }

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string first_or_blank(const std::vector<std::string>& names) {
  return names.empty() ? std::string() : names[0];
}

bool flag(const gui::Window& window, const char* key) { return std::get<bool>(window.value(key)); }

// The Category box's choices: the empty one first, so a row without a
// category can stay without one.
std::vector<std::string> category_choices(ledger::Db& db) {
  std::vector<std::string> names{""};
  for (auto& name : tx_form::_categories(db)) names.push_back(std::move(name));
  return names;
}

// Shows the split state: a split row's Category box is greyed and empty.
void show_split(gui::Window& window, const std::vector<tx_form::SplitLine>& lines) {
  window.update(k::SPLIT_NOTE, {.value = tx_form::_split_note(lines), .visible = !lines.empty()});
  if (!lines.empty()) {
    window.update(k::CATEGORY, {.value = std::string(), .disabled = true});
  } else if (!flag(window, k::IS_TRANSFER)) {
    window.update(k::CATEGORY, {.disabled = false});
  }
}

// After a tick changed the boxes: a split row's Category box stays greyed.
void keep_split(gui::Window& window, const std::vector<tx_form::SplitLine>& lines) {
  if (!lines.empty()) window.update(k::CATEGORY, {.value = std::string(), .disabled = true});
}

// "Split…" pressed: the lines as the split window leaves them.
void edit_split(gui::Window& window, const gui::Event& event, std::vector<tx_form::SplitLine>& lines) {
  std::vector<std::string> categories = window.items(k::CATEGORY);
  categories.erase(std::remove(categories.begin(), categories.end(), std::string()), categories.end());
  if (auto chosen = split_dialog(categories, gui::value_text(event.values, k::AMOUNT), lines)) {
    lines = std::move(*chosen);
    show_split(window, lines);
  }
}

// The values the submit functions see: the form's, with the split lines.
gui::Values with_splits(gui::Values values, const std::vector<tx_form::SplitLine>& lines) {
  values[k::SPLITS] = tx_form::_encode_split_lines(lines);
  return values;
}

// Answers the events both dialogs share; false for an event it does not know.
bool react(gui::Window& window, ledger::Db& db, const gui::Event& event) {
  if (event.key == k::INCOME) {
    tx_form::_apply_money_in(window, db);
  } else if (event.key == k::IS_TRANSFER) {
    tx_form::_toggle_transfer(window, db, gui::value_flag(event.values, k::IS_TRANSFER), true);
  } else if (event.key == k::TO || event.key == k::ACCOUNT) {
    if (gui::value_flag(event.values, k::IS_TRANSFER))
      tx_form::_sync_transfer_category_visibility(window, db);
  } else if (event.key == k::IS_GIFT) {
    tx_form::_toggle_gift_fields(window, gui::value_flag(event.values, k::IS_GIFT));
  } else {
    return false;
  }
  return true;
}

// What the dialog remembers between events.
struct DialogState {
  std::vector<tx_form::SplitLine> lines{};
  // The user chose the category (or the row had one): a payee's default no longer replaces it.
  bool category_chosen = false;
};

// A payee typed or picked brings its default category while the user has not
// chosen one; a split or a transfer has no single category to fill.
void follow_payee(gui::Window& window, ledger::Db& db, const gui::Event& event, const DialogState& state) {
  if (state.category_chosen || !state.lines.empty() || gui::value_flag(event.values, k::IS_TRANSFER)) return;
  const auto category = tx_form::_default_category_for(db, gui::value_text(event.values, k::PAYEE));
  window.update(k::CATEGORY, {.value = category.value_or("")});
}

// Reads the dialog's events, answering the split and form ones, until Save
// (its event) or Cancel and closing (nothing).
std::optional<gui::Event> read_until_save(gui::Window& window, ledger::Db& db, DialogState& state) {
  std::vector<tx_form::SplitLine>& lines = state.lines;
  while (true) {
    gui::Event event = window.read();
    if (event.closed() || event.key == k::CANCEL) return std::nullopt;
    if (event.key == k::SPLIT) {
      edit_split(window, event, lines);
      continue;
    }
    if (event.key == k::CATEGORY) {
      state.category_chosen = true;
      continue;
    }
    if (event.key == k::PAYEE) {
      follow_payee(window, db, event, state);
      continue;
    }
    if (react(window, db, event)) {
      keep_split(window, lines);
      continue;
    }
    if (event.key == k::SAVE) return event;
  }
}

void show_refusal(const ledger::Error& refusal) { gui::popup_error(refusal.what(), {.title = CANT_SAVE}); }

}  // namespace

namespace tx_form {

gui::Layout _gift_form_rows(const FormStart& start) {
  const bool fields = start.gift_section && start.gift.is_gift;
  std::vector<std::string> exemptions;
  for (const auto& exemption : ledger::IHT_EXEMPTIONS) exemptions.emplace_back(exemption.name);
  return {
      {gui::Check("This is a gift", k::IS_GIFT, start.gift.is_gift,
                  {.font = gui::sans(9), .events = true, .visible = start.gift_section})},
      {gui::Text("Exemption", {.key = k::GIFT_EXT, .width = 10, .visible = fields}),
       gui::Combo(k::GIFT_EXEMPTION, exemptions, start.gift.exemption.value_or(""),
                  {.width = 25, .font = gui::sans(9), .visible = fields})},
      {gui::Text("Purpose", {.key = k::GIFT_PURPOSE_LABEL, .width = 10, .visible = fields}),
       gui::Input(k::GIFT_PURPOSE, start.gift.purpose.value_or(""),
                  {.width = 25, .font = gui::sans(9), .visible = fields, .border = INPUT_BORDER})},
  };
}

gui::Layout _edit_form_layout(const FormStart& start) {
  gui::Layout layout = {
      {label("Account"),
       gui::Combo(k::ACCOUNT, start.accounts, start.account,
                  {.width = 24, .events = true, .disabled = start.account_locked}),
       gui::Check("Money in", k::INCOME, start.money_in, {.events = true})},
      {label("Date"), gui::Input(k::DATE, start.date, {.width = 12, .border = INPUT_BORDER}), label("Amount"),
       gui::Input(k::AMOUNT, start.amount, {.width = 16, .border = INPUT_BORDER}),
       gui::Text("e.g. 250 or £12.50", {.font = gui::sans(9), .colour = P.muted})},
      {label("Payee"),
       gui::EditableCombo(
           k::PAYEE, start.payees, start.payee,
           {.width = 30,
            .tooltip = "Who you buy from — tick Money in for who pays you, or type a new name to "
                       "add them",
            .events = true})},
      {label("Category"),
       gui::Combo(k::CATEGORY, start.categories, start.category,
                  {.width = 24, .events = true, .disabled = !start.splits.empty()}),
       gui::Button("Split…", k::SPLIT, QUIET, {.width = 8}),
       gui::Text(_split_note(start.splits), {.key = k::SPLIT_NOTE,
                                             .font = gui::sans(9),
                                             .colour = P.muted,
                                             .visible = !start.splits.empty()})},
      {label("Memo"), gui::Input(k::MEMO, start.memo, {.width = 40, .border = INPUT_BORDER})},
      {gui::Check(start.transfer_caption, k::IS_TRANSFER, false, {.events = true})},
      {gui::Text("To account", {.key = k::TO_LABEL, .width = LABEL_WIDTH, .visible = false}),
       gui::Combo(k::TO, start.to_accounts, start.to, {.width = 24, .events = true, .visible = false})},
  };
  for (auto& row : _gift_form_rows(start)) layout.push_back(std::move(row));
  layout.push_back(
      {gui::Check("Gift Aid donation to", k::GIFT_AID, start.gift_aid.is_gift_aid,
                  {.font = gui::sans(9),
                   .tooltip = "The charity claims 25% on top; a higher-rate taxpayer claims relief"}),
       gui::Input(k::GIFT_AID_CHARITY, start.gift_aid.charity.value_or(""),
                  {.width = 30, .tooltip = "The charity's name", .border = INPUT_BORDER})});
  layout.push_back({gui::Button("Save", k::SAVE, PRIMARY, {.width = 10}),
                    gui::Button("Cancel", k::CANCEL, QUIET, {.width = 10})});
  return layout;
}

void _toggle_transfer(gui::Window& window, ledger::Db& db, bool on, bool clicked) {
  // The payee stays in use on a transfer: it goes on the canonical leg.
  window.update(k::PAYEE, {.visible = true, .disabled = false});
  window.update(k::TO_LABEL, {.visible = on});
  window.update(k::TO, {.visible = on});
  // The transfer engine moves one amount; a transfer is never split.
  window.update(k::SPLIT, {.disabled = on});
  const bool money_in_was = flag(window, k::INCOME);
  if (clicked) {
    window.update(k::INCOME, {.checked = false, .disabled = on});
    window.update(k::PAYEE, {.items = payee_choices(db, money_in_was)});
  } else {
    window.update(k::INCOME, {.disabled = on});
  }
  if (on) {
    _sync_transfer_category_visibility(window, db);
  } else {
    window.update(k::CATEGORY, {.disabled = false});
  }
}

void _sync_transfer_category_visibility(gui::Window& window, ledger::Db& db) {
  const gui::Values values = window.values();
  if (_accounts_are_both_current(db, gui::value_text(values, k::ACCOUNT), gui::value_text(values, k::TO))) {
    window.update(k::CATEGORY, {.value = std::string(), .disabled = true});
  } else {
    window.update(k::CATEGORY, {.disabled = false});
  }
}

void _apply_money_in(gui::Window& window, ledger::Db& db) {
  window.update(k::PAYEE, {.items = payee_choices(db, flag(window, k::INCOME))});
}

void _toggle_gift_section(gui::Window& window, bool enabled) {
  window.update(k::IS_GIFT, {.visible = enabled});
  if (!enabled) {
    window.update(k::IS_GIFT, {.checked = false});
    _toggle_gift_fields(window, false);
  } else {
    _toggle_gift_fields(window, flag(window, k::IS_GIFT));
  }
}

void _toggle_gift_fields(gui::Window& window, bool on) {
  for (const char* key : {k::GIFT_EXT, k::GIFT_EXEMPTION, k::GIFT_PURPOSE_LABEL, k::GIFT_PURPOSE}) {
    window.update(key, {.visible = on});
  }
}

}  // namespace tx_form

std::optional<std::string> add_transaction_dialog(ledger::Db& db,
                                                  const std::optional<std::string>& default_account) {
  FormStart start;
  start.accounts = tx_form::_live_account_names(db);
  if (start.accounts.empty()) {
    gui::popup_error("Add an account first — the ledger is empty.");
    return std::nullopt;
  }
  start.account = default_account && contains(start.accounts, *default_account) ? *default_account
                                                                                : start.accounts.front();
  start.date = clock::today();
  start.payees = payee_choices(db, false);
  start.categories = category_choices(db);
  // Starts with no category, never silently on the first one: the payee's
  // default fills it, or the user picks one.
  start.category = std::string();
  start.transfer_caption = "⇄ This is a transfer to another of my accounts";
  start.to_accounts = start.accounts;
  start.to = start.accounts.size() > 1 ? start.accounts[1] : std::string();
  start.gift_section = tx_form::_iht_enabled(db);

  gui::Window window(tx_form::_edit_form_layout(start), dialog_options(ADD_TRANSACTION_TITLE));
  tx_form::_toggle_transfer(window, db, false, false);
  tx_form::_toggle_gift_section(window, start.gift_section);
  DialogState state;
  while (const auto event = read_until_save(window, db, state)) {
    if (!tx_form::_confirm_isa_payment(db, with_splits(event->values, state.lines), std::nullopt)) continue;
    try {
      std::string status = submit_transaction_form(with_splits(event->values, state.lines), db);
      window.close();
      return status;
    } catch (const ledger::Error& refusal) {
      // The dialog stays open with everything as typed.
      show_refusal(refusal);
    }
  }
  return std::nullopt;
}

std::optional<std::string> edit_transaction_dialog(ledger::Db& db, std::int64_t transaction_id,
                                                   const std::string& account_name) {
  const auto row = ledger::get_transaction(db, transaction_id);
  if (!row) {
    gui::popup_error("That transaction could not be found.");
    return std::nullopt;
  }
  FormStart start;
  start.accounts = tx_form::_live_account_names(db);
  if (start.accounts.empty()) {
    // With every account archived there is no account to open on.
    gui::popup_error("Add an account first — the ledger is empty.");
    return std::nullopt;
  }
  start.account = contains(start.accounts, account_name) ? account_name : start.accounts.front();
  // No save path moves a row to another account, so the box only shows it.
  start.account_locked = true;
  const ledger::Account account = *ledger::get_raw(db, start.account);
  const bool is_liab = account.is_liability;
  const bool is_leg = row->is_transfer_leg();

  start.money_in = !is_leg && tx_form::_is_money_in(row->amount_pence, is_liab);
  start.date = row->date;
  start.amount = pence_to_str(std::llabs(row->amount_pence), false);
  start.payees = payee_choices(db, start.money_in);
  start.payee = tx_form::_name_for_payee(db, row->payee_id);
  start.categories = category_choices(db);
  // A row without a category opens on the empty choice and is saved without one.
  const std::string stored_category = tx_form::_name_for_category(db, row->category_id);
  start.category = contains(start.categories, stored_category) ? stored_category : std::string();
  start.splits = tx_form::_split_lines_of(db, row->id);
  start.memo = row->memo.value_or("");
  start.transfer_caption = "Convert to transfer: assign this to another account";
  for (const auto& name : start.accounts) {
    if (name != start.account) start.to_accounts.push_back(name);
  }
  start.to = first_or_blank(start.to_accounts);
  if (is_leg) {
    if (const auto partner = ledger::get_transfer_partner(db, row->id)) {
      start.to = acct_row_to_name(db, partner->account_id);
    }
  }
  start.gift_section = tx_form::_iht_enabled(db);
  // A pair's gift record lives on its canonical leg.
  if (start.gift_section) start.gift = ledger::get_gift_data(db, is_leg ? *row->transfer_id : row->id);
  start.gift_aid = ledger::get_gift_aid(db, is_leg ? *row->transfer_id : row->id);

  gui::Window window(tx_form::_edit_form_layout(start), dialog_options(EDIT_TRANSACTION_TITLE));
  tx_form::_toggle_transfer(window, db, is_leg, false);
  if (is_leg) {
    for (const char* key : {k::INCOME, k::IS_TRANSFER, k::TO}) window.update(key, {.disabled = true});
    if (!row->is_canonical_leg()) {
      // The mirror leg carries no payee or category of its own.
      window.update(k::PAYEE, {.disabled = true});
      window.update(k::CATEGORY, {.disabled = true});
    }
  }
  tx_form::_toggle_gift_section(window, start.gift_section);
  DialogState state{.lines = start.splits, .category_chosen = !start.category.empty()};
  keep_split(window, state.lines);

  std::optional<gui::Event> event;
  while ((event = read_until_save(window, db, state))) {
    if (tx_form::_confirm_isa_payment(db, with_splits(event->values, state.lines), transaction_id)) break;
  }
  if (!event) return std::nullopt;
  // The dialog closes first: a refused save is not kept for another try.
  window.close();
  try {
    return submit_edit_form(with_splits(event->values, state.lines), db, transaction_id, start.account,
                            is_liab);
  } catch (const ledger::Error& refusal) {
    show_refusal(refusal);
    return std::nullopt;
  }
}

}  // namespace hb::ui
