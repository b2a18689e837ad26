#include "ui/screens/schedules.h"

#include <algorithm>
#include <map>
#include <set>

#include "gui/popups.h"
#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/error.h"
#include "ledger/import_parse.h"
#include "ledger/import_rules.h"
#include "ledger/money.h"
#include "ledger/payees.h"
#include "ledger/quote.h"
#include "ledger/schedules.h"
#include "ledger/trim.h"
#include "ledger/typed_date.h"
#include "ui/blocks.h"
#include "ui/screens/import.h"

namespace hb::ui {
namespace {

using ledger::detail::trim;

constexpr const char* TITLE = "Recurring";
constexpr int ROWS_SHOWN = 10;

gui::Element label(const char* text, int width) {
  return gui::Text(text, {.width = width, .font = gui::sans(10)});
}

gui::Element input(const char* key, std::string value, int width) {
  return gui::Input(key, std::move(value), {.width = width, .border = INPUT_BORDER});
}

// Every category name once, in plain character order (upper case first).
std::vector<std::string> category_choices(ledger::Db& db) {
  std::set<std::string> names;
  for (auto& c : ledger::list_categories(db)) names.insert(std::move(c.name));
  std::vector<std::string> choices{""};
  choices.insert(choices.end(), names.begin(), names.end());
  return choices;
}

std::string payee_or_category(ledger::Db& db, const ledger::Schedule& s) {
  if (s.payee_id) {
    if (const auto payee = ledger::get_payee(db, *s.payee_id)) return payee->name;
  }
  if (s.category_id) {
    if (const auto category = ledger::get_category(db, *s.category_id)) return category->name;
  }
  return s.memo.value_or("");
}

gui::Layout table_rows(ledger::Db& db, const std::vector<ledger::Schedule>& schedules) {
  std::map<std::int64_t, std::string> live;
  for (auto& a : ledger::list_accounts(db)) live.emplace(a.id, std::move(a.name));
  const auto name_of = [&](std::optional<std::int64_t> id, const char* missing) {
    const auto it = id ? live.find(*id) : live.end();
    return it == live.end() ? std::string(missing) : it->second;
  };
  std::vector<std::vector<std::string>> rows;
  rows.reserve(schedules.size());
  for (const auto& s : schedules) {
    rows.push_back({std::to_string(s.id), s.next_date, s.frequency, name_of(s.from_account_id, "?"),
                    name_of(s.to_account_id, "—"), pence_to_str(s.amount_pence), payee_or_category(db, s),
                    s.enabled ? "yes" : "paused"});
  }
  return {_table({"ID", "Next due", "Every", "From", "To", "Amount", "Payee / category", "On"},
                 std::move(rows), {4, 11, 9, 16, 16, 11, 20, 7}, SCH_TABLE, ROWS_SHOWN)};
}

gui::Layout add_form(ledger::Db& db, const std::vector<std::string>& names) {
  std::vector<std::string> frequencies(ledger::FREQUENCIES.begin(), ledger::FREQUENCIES.end());
  std::vector<std::string> destinations{""};
  destinations.insert(destinations.end(), names.begin(), names.end());
  gui::Layout rows;
  rows.push_back({label("Every", 8), gui::Combo(SCH_FREQ, std::move(frequencies), "monthly", {.width = 11}),
                  label("From", 5), gui::Combo(SCH_FROM, names, names.front(), {.width = 18}), label("To", 3),
                  gui::Combo(SCH_TO, std::move(destinations), "", {.width = 18})});
  rows.push_back({label("Amount", 8), input(SCH_AMOUNT, "", 11), label("Next due", 9),
                  input(SCH_NEXT, ledger::today(), 11), label("Payee", 6), input(SCH_PAYEE, "", 18)});
  rows.push_back({label("Category", 8), gui::Combo(SCH_CATEGORY, category_choices(db), "", {.width = 18}),
                  label("Memo", 9), input(SCH_MEMO, "", 32)});
  return rows;
}

ScheduleAnswer refuse(std::string message) { return {false, std::move(message)}; }

// The schedule at the first selected row, if the selection still names one.
std::optional<std::int64_t> selected_schedule(const gui::Values& values, ledger::Db& db) {
  const gui::Rows rows = gui::value_rows(values, SCH_TABLE);
  if (rows.empty()) return std::nullopt;
  const std::vector<std::int64_t> ids = schedule_ids(db);
  if (rows.front() < 0 || static_cast<std::size_t>(rows.front()) >= ids.size()) return std::nullopt;
  return ids[static_cast<std::size_t>(rows.front())];
}

}  // namespace

std::vector<std::int64_t> schedule_ids(ledger::Db& db) {
  std::vector<std::int64_t> ids;
  for (const auto& s : ledger::list_schedules(db, true)) ids.push_back(s.id);
  return ids;
}

gui::Layout schedules_pane(ledger::Db& db, const std::optional<std::string>& note) {
  const std::vector<std::string> names = _account_names(db);
  if (names.empty()) {
    gui::Layout layout =
        _title(TITLE, std::string("Standing orders, direct debits and salary, entered once."));
    layout.push_back(_todo("No accounts yet — add one from the Accounts screen first."));
    return layout;
  }
  gui::Layout layout = _title(
      TITLE,
      std::string("A schedule generates its transactions on demand — nothing is written until you run it."));

  const std::vector<ledger::Schedule> schedules = ledger::list_schedules(db, true);
  for (auto& row : table_rows(db, schedules)) layout.push_back(std::move(row));

  const std::size_t due = ledger::due_schedules(db).size();
  layout.push_back({gui::Text(std::to_string(schedules.size()) + " schedule(s)",
                              {.font = gui::sans(9), .colour = P.muted}),
                    gui::Push(),
                    gui::Text(std::to_string(due) + " due today or earlier",
                              {.font = gui::sans(9), .colour = due > 0 ? P.warning : P.muted})});
  layout.push_back({gui::Text(note.value_or(""),
                              {.key = SCH_NOTE, .font = gui::sans(10), .colour = P.dark, .expand_x = true})});
  layout.push_back({gui::Button("Process due now", "ACT:SCH_DUE", PRIMARY),
                    gui::Button("Pause selected", "ACT:SCH_PAUSE", QUIET),
                    gui::Button("Resume selected", "ACT:SCH_RESUME", QUIET)});
  layout.push_back({gui::HSeparator({.colour = P.selection, .pad = gui::Pad{0, 0, 8, 4}, .expand_x = true})});
  layout.push_back(
      {gui::Text("Add a schedule", {.font = gui::sans(10, gui::FontStyle::Bold), .colour = P.dark})});
  for (auto& row : add_form(db, names)) layout.push_back(std::move(row));
  layout.push_back({gui::Button("Add schedule", "ACT:ADD_SCHEDULE", PRIMARY)});
  layout.push_back(_todo(
      "Leave 'To' blank for money in/out; fill it in for a recurring transfer. Transfers take no payee or "
      "category."));
  return layout;
}

ScheduleAnswer submit_schedule_form(const gui::Values& values, ledger::Db& db) {
  const std::string from_name = gui::value_text(values, SCH_FROM);
  if (trim(from_name).empty()) return refuse("Choose the account the money moves from.");
  const auto from = _live_account(db, from_name);
  if (!from) return refuse("No account called " + hb::quoted(from_name) + " — reload the screen.");

  const std::string to_name = trim(gui::value_text(values, SCH_TO));
  std::optional<ledger::Account> to;
  if (!to_name.empty()) {
    to = _live_account(db, to_name);
    if (!to) return refuse("No account called " + hb::quoted(to_name) + " to transfer into.");
    if (to->id == from->id) return refuse("A recurring transfer needs two different accounts.");
  }

  Pence amount = 0;
  try {
    amount = str_to_pence(gui::value_text(values, SCH_AMOUNT));
  } catch (const ledger::Error& e) {
    return refuse(std::string("Amount: ") + e.what());
  }
  if (amount == 0)
    return refuse("The amount must not be zero — negative for money out, positive for money in.");

  std::string next_date;
  try {
    next_date = ledger::optional_typed_date(gui::value_text(values, SCH_NEXT), "Next date");
  } catch (const ledger::Error& e) {
    return refuse(e.what());
  }
  if (next_date.empty()) next_date = ledger::today();

  const std::string category_name = trim(gui::value_text(values, SCH_CATEGORY));
  std::optional<std::int64_t> category_id;
  if (!category_name.empty()) {
    category_id = _resolve_category_name(db, category_name);
    if (!category_id) return refuse("No category called " + hb::quoted(category_name) + ".");
  }
  const std::string payee_name = trim(gui::value_text(values, SCH_PAYEE));
  if (to && (!payee_name.empty() || category_id)) {
    return refuse("A transfer moves money between accounts — leave payee and category blank.");
  }

  std::string frequency = gui::value_text(values, SCH_FREQ);
  if (frequency.empty()) frequency = "monthly";
  const std::string memo = trim(gui::value_text(values, SCH_MEMO));

  // The payee and the schedule stand or fall together: a refusal from the
  // engine leaves no new payee behind.
  ledger::WriteScope write(db);
  const std::optional<std::int64_t> payee_id =
      payee_name.empty() ? std::nullopt : ledger::get_or_create_payee(db, payee_name);
  try {
    (void)ledger::create_schedule(db, frequency, from->id, amount,
                                  {.to_account_id = to ? std::optional(to->id) : std::nullopt,
                                   .next_date = next_date,
                                   .payee_id = payee_id,
                                   .category_id = category_id,
                                   .memo = memo.empty() ? std::nullopt : std::optional(memo)});
  } catch (const ledger::Error& e) {
    return refuse(e.what());
  }
  write.commit();

  const std::string where = to ? "to " + to->name : "out";
  return {true, "Recurring " + frequency + " " + pence_to_str(amount < 0 ? -amount : amount) + " from " +
                    from->name + " " + where + " scheduled."};
}

ScheduleAnswer submit_schedule_toggle(const gui::Values& values, ledger::Db& db, bool enabled) {
  if (gui::value_rows(values, SCH_TABLE).empty()) return refuse("Select a schedule first.");
  const auto id = selected_schedule(values, db);
  if (!id) return refuse("That schedule could not be found — reload the screen.");
  ledger::set_enabled(db, *id, enabled);
  return {true, "Schedule #" + std::to_string(*id) + (enabled ? " enabled." : " paused.")};
}

std::optional<ScheduleAnswer> submit_schedule_run(const gui::Values& values, ledger::Db& db) {
  const std::string today = ledger::today();
  try {
    if (const auto id = selected_schedule(values, db)) {
      const std::string number = "#" + std::to_string(*id);
      if (gui::popup_yes_no("Run schedule " + number + " now, even if it isn't due?",
                            {.title = "Run schedule"}) != gui::Answer::Yes) {
        return std::nullopt;
      }
      const auto created = ledger::process_due(db, {.date = today, .schedule_id = *id});
      return ScheduleAnswer{true, "Created " + std::to_string(created.size()) +
                                      " transaction(s) from schedule " + number + "."};
    }
    const std::size_t due = ledger::due_schedules(db, today).size();
    if (due == 0) return ScheduleAnswer{true, "Nothing due on or before " + today + "."};
    const auto created = ledger::process_due(db, {.date = today});
    return ScheduleAnswer{true, "Created " + std::to_string(created.size()) + " transaction(s) from " +
                                    std::to_string(due) + " due schedule(s)."};
  } catch (const ledger::Error& e) {
    // The run is one transaction: nothing was posted.
    return refuse(e.what());
  }
}

}  // namespace hb::ui
