// The payee dialog (add or edit) and the delete-payee dialog.
#include "gui/popups.h"
#include "ledger/categories.h"
#include "ledger/payees.h"
#include "ui/blocks.h"
#include "ui/dialogs/record_frame.h"
#include "ui/dialogs/records.h"
#include "ui/screens/categories.h"
#include "ui/screens/payees.h"

namespace hb::ui {
namespace {

namespace k = payee_keys;
namespace frame = record_frame;

// The blank first category stands for no default. A stored default is shown by its label and is
// left blank if that category is gone.
gui::Layout payee_form(ledger::Db& db, const std::optional<ledger::Payee>& payee) {
  std::vector<std::string> categories = category_choices(db);
  categories.insert(categories.begin(), std::string());
  std::string category;
  if (payee && payee->category_id) {
    if (const auto stored = ledger::get_category(db, *payee->category_id)) category = stored->label;
  }
  return {
      {frame::label("Name", 16),
       gui::Input(k::NAME, payee ? payee->name : "", {.width = 32, .border = INPUT_BORDER})},
      {gui::Check("Supplier — I buy from them", k::SUPPLIER, payee && payee->is_supplier)},
      {gui::Check("Income source — they pay me (employer, client, pension, rent)", k::INCOME,
                  payee && payee->is_income_source)},
      {frame::label("Default category", 16), gui::Combo(k::CATEGORY, categories, category, {.width = 26})},
      frame::hint("Their transactions will pre-select this category. Leave blank for none.", 0, 1),
      frame::save_cancel(),
  };
}

// When the payee is in use, the form says how many things use it and adds a "Move them to" combo
// listing every other payee, with the first one preselected. Otherwise it shows a plain note.
// Delete and Cancel close both versions.
gui::Layout delete_form(ledger::Db& db, const ledger::Payee& payee, const ledger::PayeeUses& uses) {
  gui::Layout layout = {
      {gui::Text("Delete “" + payee.name + "”?",
                 {.font = gui::sans(12, gui::FontStyle::Bold), .colour = P.dark})},
  };
  if (uses.any()) {
    std::vector<std::string> others;
    for (auto& other : ledger::list_payees(db)) {
      if (other.id != payee.id) others.push_back(std::move(other.name));
    }
    // The total of transactions, schedules and import rules picks the grammar. One transaction
    // gives "uses it. It moves"; two or more give "use it. They move".
    layout.push_back(
        {gui::Text(ledger::uses_text(uses) +
                   (uses.transactions + uses.schedules + uses.import_rules == 1 ? " uses it. It moves"
                                                                                : " use it. They move") +
                   " to the payee you choose, so nothing is left without one.")});
    layout.push_back(
        {frame::label("Move them to", 14),
         gui::Combo(k::REASSIGN, others, others.empty() ? std::string() : others.front(), {.width = 26})});
  } else {
    layout.push_back({gui::Text("Nothing uses it, so it can simply be removed.")});
  }
  layout.push_back({gui::Button("Delete", record_keys::DELETE, frame::destructive(), {.width = 10}),
                    gui::Button("Cancel", record_keys::CANCEL, QUIET, {.width = 10})});
  return layout;
}

}  // namespace

std::optional<std::string> payee_dialog(ledger::Db& db, std::optional<std::int64_t> payee_id) {
  std::optional<ledger::Payee> payee;
  if (payee_id) {
    payee = ledger::get_payee(db, *payee_id);
    if (!payee) {
      gui::popup_error("That payee no longer exists — reload the screen.");
      return std::nullopt;
    }
  }
  gui::Window window(payee_form(db, payee),
                     frame::options(payee ? PAYEE_EDIT_TITLE : PAYEE_ADD_TITLE, record_keys::SAVE));
  return frame::run(window, record_keys::SAVE, "Can't save",
                    [&](const gui::Values& values) { return submit_payee_form(values, db, payee_id); });
}

// A missing payee or a stale id shows an error and returns nullopt before any window opens.
std::optional<std::string> delete_payee_dialog(ledger::Db& db, std::optional<std::int64_t> payee_id) {
  const auto payee = payee_id ? ledger::get_payee(db, *payee_id) : std::nullopt;
  if (!payee) {
    gui::popup_error("Pick a payee first.");
    return std::nullopt;
  }
  // The uses are counted once, before the window opens. Both the form and the submit below rely on
  // this same count.
  const ledger::PayeeUses uses = ledger::payee_uses(db, payee->id);
  gui::Window window(delete_form(db, *payee, uses), frame::options(DELETE_PAYEE_TITLE, record_keys::DELETE));
  return frame::run(window, record_keys::DELETE, "Can't delete", [&](const gui::Values& values) {
    // Without the "Move them to" box there is nobody to hand anything to.
    const auto heir =
        uses.any() ? std::optional<std::string>(gui::value_text(values, k::REASSIGN)) : std::nullopt;
    return delete_payee(db, payee->id, heir);
  });
}

}  // namespace hb::ui
