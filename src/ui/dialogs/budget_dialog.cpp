// The budget dialog: its annual tick switches the period list between months
// and years.
#include <algorithm>

#include "gui/popups.h"
#include "ledger/budgets.h"
#include "ledger/categories.h"
#include "ledger/money.h"
#include "ui/blocks.h"
#include "ui/dialogs/record_frame.h"
#include "ui/dialogs/records.h"
#include "ui/screens/budgets.h"

namespace hb::ui {
namespace {

namespace k = budget_keys;
namespace frame = record_frame;

// The width of each field label, so the inputs line up in a column.
constexpr int LABEL_WIDTH = 12;

// Years for an annual budget, months otherwise. Building the form and switching the tick both use
// this list, so they always match.
std::vector<std::string> periods(bool annual) {
  return annual ? ledger::year_choices() : ledger::month_choices();
}

// A new budget starts monthly at month_key(). An edited one shows its stored period and annual
// flag. The caller chooses the category to preselect.
gui::Layout budget_form(const std::vector<std::string>& categories,
                        const std::optional<ledger::Budget>& budget, const std::string& category) {
  const bool annual = budget && budget->is_annual;
  std::vector<std::string> choices = periods(annual);
  const std::string period = budget ? budget->period : ledger::month_key();
  // A stored period from outside the list is still shown as it is.
  if (std::find(choices.begin(), choices.end(), period) == choices.end())
    choices.insert(choices.begin(), period);
  // The Annual tick raises events, and the period label carries a key, so toggle_annual can
  // relabel it and refill the period list.
  return {
      {frame::label("Category", LABEL_WIDTH), gui::Combo(k::CATEGORY, categories, category, {.width = 28})},
      {gui::Check(
          "Annual budget — one yearly total spread across 12 months, with per-month overrides allowed",
          k::ANNUAL, annual, {.font = gui::sans(9), .events = true})},
      {frame::label(annual ? "Year" : "Month", LABEL_WIDTH, k::PERIOD_LABEL),
       gui::Combo(k::PERIOD, choices, period, {.width = 14})},
      {frame::label("Limit", LABEL_WIDTH),
       gui::Input(k::LIMIT, budget ? pence_to_str(budget->limit_pence) : "",
                  {.width = 14, .border = INPUT_BORDER})},
      frame::hint(
          "The most you want to spend on that category that month. Reports → Budget vs actual compares it "
          "with what actually went out.",
          58, 3),
      frame::save_cancel(),
  };
}

// The period resets to the current year or month, so a period from the other list is never left
// selected after the switch.
void toggle_annual(gui::Window& window, bool annual) {
  window.update(k::PERIOD_LABEL, {.value = std::string(annual ? "Year" : "Month")});
  window.update(k::PERIOD, {.items = periods(annual)});
  window.update(k::PERIOD, {.value = annual ? ledger::year_key() : ledger::month_key()});
}

}  // namespace

// Returns nullopt without opening a window when the budget no longer exists or no expense category
// is offered.
std::optional<std::string> budget_dialog(ledger::Db& db, std::optional<std::int64_t> budget_id) {
  std::optional<ledger::Budget> budget;
  if (budget_id) {
    budget = ledger::get_budget(db, *budget_id);
    if (!budget) {
      gui::popup_error("That budget no longer exists — reload the screen.");
      return std::nullopt;
    }
  }
  const std::vector<std::string> categories = budget_choices(db);
  if (categories.empty()) {
    gui::popup_error(
        "A limit needs an expense category to hang off. Add one on the Categories screen first.");
    return std::nullopt;
  }
  // A new budget preselects the first category. An edited budget keeps its stored category only
  // when that category is still among the choices.
  std::string category = categories.front();
  if (budget) {
    const auto stored = ledger::get_category(db, budget->category_id);
    if (stored && std::find(categories.begin(), categories.end(), stored->name) != categories.end()) {
      category = stored->label;
    }
  }
  gui::Window window(budget_form(categories, budget, category),
                     frame::options(budget ? BUDGET_EDIT_TITLE : BUDGET_ADD_TITLE, record_keys::SAVE));
  return frame::run(
      window, record_keys::SAVE, "Can't save",
      [&](const gui::Values& values) { return submit_budget_form(values, db, budget_id); },
      [](gui::Window& w, const gui::Event& event) {
        // The tick's new state is read from the event's own values.
        if (event.key == k::ANNUAL) toggle_annual(w, gui::value_flag(event.values, k::ANNUAL));
      });
}

}  // namespace hb::ui
