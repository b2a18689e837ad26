/*
 * Builds the Budgets pane and holds the budget dialog's submit logic. The pane lists each budget
 * from list_budgets with its category, period and limit, and budget_ids returns ids from the same
 * call, optionally for one period. submit_budget_form checks the category against expense
 * categories, fills a blank period with the current month or year key, parses the limit and hands
 * everything to set_budget. A ledger::Error from parsing or from set_budget becomes an error
 * result.
 */
#include "ui/screens/budgets.h"

#include "ledger/budgets.h"
#include "ledger/error.h"
#include "ledger/money.h"
#include "ledger/quote.h"
#include "ledger/trim.h"
#include "ui/blocks.h"
#include "ui/screens/categories.h"
#include "ui/screens/wrap.h"

namespace hb::ui {
namespace {

using ledger::detail::trim;
namespace k = budget_keys;

// A budget whose category is gone shows CATEGORY_DELETED. An annual period is tagged, so "2026"
// reads "2026 (annual)".
std::vector<std::string> cells(const ledger::BudgetRow& row) {
  return {row.category.value_or(CATEGORY_DELETED), row.period + (row.is_annual ? " (annual)" : ""),
          pence_to_str(row.limit_pence)};
}

}  // namespace

gui::Layout budgets_pane(ledger::Db& db, const std::optional<std::string>& note) {
  gui::Layout layout = wrapped_title(
      _title("Budgets",
             std::string("One spending limit per category per month — or one annual total spread across 12 "
                         "months. Tick the Annual box when you add a budget to set a year, then override any "
                         "month if needed. Reports → Budget vs actual shows how each one is doing.")),
      2);
  std::vector<std::vector<std::string>> rows;
  for (const auto& budget : ledger::list_budgets(db)) rows.push_back(cells(budget));
  layout.push_back(_table({"Category", "Period", "Limit"}, std::move(rows), {26, 16, 14}, BUDGETS_TABLE, 10));
  // The current month and year keys are filled in each time the pane is built.
  layout.push_back(
      wrapped_row({gui::Text("Each row is one limit. A month limit (2026-09) applies to that single month; "
                             "an annual limit (2026) is "
                             "spread evenly so a £120-a-year budget reads as £10 a month — and a month limit "
                             "for the same category and "
                             "month wins. This month is " +
                                 ledger::month_key() + "; this year is " + ledger::year_key() + ".",
                             {.font = gui::sans(9), .colour = P.muted})},
                  2));
  layout.push_back({gui::Text(note.value_or(""),
                              {.key = BUD_NOTE, .font = gui::sans(9), .colour = P.dark, .expand_x = true})});
  layout.push_back({gui::Button("Add / update a budget…", "ACT:ADD_BUDGET", PRIMARY, {.width = 24}),
                    gui::Button("Remove selected", "ACT:DEL_BUDGET", QUIET, {.width = 16})});
  layout.push_back(
      _todo("Select a row before pressing Add / update to change that limit's month or amount — the "
            "form comes up filled in from the row."));
  return layout;
}

std::vector<std::int64_t> budget_ids(ledger::Db& db, const std::optional<std::string>& period) {
  std::vector<std::int64_t> ids;
  for (const auto& budget : ledger::list_budgets(db, {.period = period})) ids.push_back(budget.id);
  return ids;
}

std::vector<std::string> budget_choices(ledger::Db& db) {
  // Only expense categories are offered, because set_budget is only reached with one.
  return category_choices(db, std::string("expense"));
}

SubmitResult submit_budget_form(const gui::Values& values, ledger::Db& db,
                                std::optional<std::int64_t> budget_id) {
  const std::string name = trim(gui::value_text(values, k::CATEGORY));
  if (name.empty()) return SubmitResult::error("Pick the category to set a limit for.");
  // Matches the typed name against expense categories only, ignoring ASCII case. The first match
  // in list order wins.
  const auto category = _first_named(ledger::list_categories(db, {.kind = std::string("expense")}), name);
  if (!category) {
    // The search across all kinds is only used to word the error: a name found outside the expense
    // list gets the income message.
    if (const auto other = _category_named(db, name)) {
      return SubmitResult::error(
          other->label + " is an income category — a budget limits spending, so pick an expense category.");
    }
    return SubmitResult::error("No category called " + hb::quoted(name) + ".");
  }

  const bool annual = gui::value_flag(values, k::ANNUAL);
  std::string period = trim(gui::value_text(values, k::PERIOD));
  // A blank period becomes the current year key when Annual is ticked, otherwise the current month
  // key. Typed periods are passed on unchecked here.
  if (period.empty()) period = annual ? ledger::year_key() : ledger::month_key();

  const std::string limit_text = trim(gui::value_text(values, k::LIMIT));
  // Unlike an account's opening balance, a limit may not be left blank.
  if (limit_text.empty()) return SubmitResult::error("Give the limit an amount.");
  Pence limit = 0;
  try {
    limit = str_to_pence(limit_text);
  } catch (const ledger::Error&) {
    return SubmitResult::error(hb::quoted(limit_text) + " is not an amount I can read — try 250.00");
  }

  // Passing replace_id makes set_budget replace the selected budget rather than add another.
  try {
    (void)ledger::set_budget(db, category->id, period, limit, {.is_annual = annual, .replace_id = budget_id});
  } catch (const ledger::Error& refusal) {
    return SubmitResult::error(refusal.what());
  }
  // The message reads, for example, "Food: <limit> — annual budget for 2026."
  return SubmitResult::ok(category->label + ": " + pence_to_str(limit) + " — " +
                          (annual ? "annual budget" : "budget") + " for " + period + ".");
}

}  // namespace hb::ui
