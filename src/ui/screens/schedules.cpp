/*
 * Builds the Recurring screen's pane and runs its pause, resume and process actions against the
 * ledger. schedules_pane only reads: accounts, every schedule and the due count become a table, a
 * summary line, a note, the action buttons and an add-or-edit form seeded from FormStart. The
 * table's row order comes from list_schedules(db, true), and schedule_ids repeats that exact call
 * so that selected_schedule_id can turn a selected row index back into an id. Toggle and run
 * resolve the selection that way and then call the ledger engine. A run first shows the lines from
 * _run_preview and posts only after a Yes.
 */
#include "ui/screens/schedules.h"

#include <algorithm>
#include <array>
#include <map>

#include "gui/popups.h"
#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/import_parse.h"
#include "ledger/import_rules.h"
#include "ledger/money.h"
#include "ledger/payees.h"
#include "ledger/plural.h"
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
// Rows visible in the schedule table before it scrolls.
constexpr int ROWS_SHOWN = 10;

gui::Element label(const char* text, int width) {
  return gui::Text(text, {.width = width, .font = gui::sans(10)});
}

gui::Element input(const char* key, std::string value, int width) {
  return gui::Input(key, std::move(value), {.width = width, .border = INPUT_BORDER});
}

// Every category by label, each sub-category under its parent.
std::vector<std::string> category_choices(ledger::Db& db) {
  // The empty first choice lets the category be left unset; read_form treats a blank category as
  // none.
  std::vector<std::string> choices{""};
  for (auto& c : ledger::list_categories(db)) choices.push_back(std::move(c.label));
  return choices;
}

// Falls back in order: payee name, category label, memo, then empty. An id that no longer resolves
// moves on to the next option instead of failing.
std::string payee_or_category(ledger::Db& db, const ledger::Schedule& s) {
  if (s.payee_id) {
    if (const auto payee = ledger::get_payee(db, *s.payee_id)) return payee->name;
  }
  if (s.category_id) {
    if (const auto category = ledger::get_category(db, *s.category_id)) return category->label;
  }
  return s.memo.value_or("");
}

gui::Layout table_rows(ledger::Db& db, const std::vector<ledger::Schedule>& schedules) {
  // Account names are loaded once into a map keyed by id, so each row looks up its From and To
  // without another query.
  std::map<std::int64_t, std::string> live;
  for (auto& a : ledger::list_accounts(db)) live.emplace(a.id, std::move(a.name));
  // Returns the given marker when there is no id or the id is not among the listed accounts. From
  // shows "?" and To shows "—", where an empty To marks a schedule that is not a transfer.
  const auto name_of = [&](std::optional<std::int64_t> id, const char* missing) {
    const auto it = id ? live.find(*id) : live.end();
    return it == live.end() ? std::string(missing) : it->second;
  };
  std::vector<std::vector<std::string>> rows;
  rows.reserve(schedules.size());
  for (const auto& s : schedules) {
    // Cell order must match the header order passed to _table below.
    rows.push_back({std::to_string(s.id), s.next_date, s.frequency, name_of(s.from_account_id, "?"),
                    name_of(s.to_account_id, "—"), pence_to_str(s.amount_pence), payee_or_category(db, s),
                    s.enabled ? "yes" : "paused"});
  }
  // Widths follow the header order. SCH_TABLE is the key that selected_schedule_id reads the
  // selection from.
  return {_table({"ID", "Next due", "Every", "From", "To", "Amount", "Payee / category", "On"},
                 std::move(rows), {4, 11, 9, 16, 16, 11, 20, 7}, SCH_TABLE, ROWS_SHOWN)};
}

// What the form starts with: empty for a new schedule, or the one being edited.
struct FormStart {
  // Matches read_form's fallback when the frequency box comes back empty.
  std::string frequency = "monthly";
  std::string from{};
  std::string to{};
  std::string amount{};
  bool money_in = false;
  std::string next{};
  std::string payee{};
  std::string category{};
  std::string memo{};
};

// Fills the form from a stored schedule. Account, payee or category ids that no longer resolve
// leave their box empty.
FormStart start_for(ledger::Db& db, const ledger::Schedule& s) {
  FormStart start;
  start.frequency = s.frequency;
  if (const auto from = ledger::get_account(db, s.from_account_id)) start.from = from->name;
  if (s.to_account_id) {
    if (const auto to = ledger::get_account(db, *s.to_account_id)) start.to = to->name;
  }
  // The form shows the amount without a sign. Money in is ticked only for a positive amount that
  // is not a transfer. For example, -1099 pence shows the unsigned value of 1099 pence with the
  // box unticked, while +215000 shows ticked. A transfer is never ticked.
  start.amount = pence_to_str(s.amount_pence < 0 ? -s.amount_pence : s.amount_pence, false);
  start.money_in = !s.is_transfer() && s.amount_pence > 0;
  start.next = s.next_date;
  if (s.payee_id) {
    if (const auto payee = ledger::get_payee(db, *s.payee_id)) start.payee = payee->name;
  }
  if (s.category_id) {
    if (const auto category = ledger::get_category(db, *s.category_id)) start.category = category->name;
  }
  start.memo = s.memo.value_or("");
  return start;
}

gui::Layout add_form(ledger::Db& db, const std::vector<std::string>& names, const FormStart& start) {
  // The frequency choices are copied from ledger::FREQUENCIES.
  std::vector<std::string> frequencies(ledger::FREQUENCIES.begin(), ledger::FREQUENCIES.end());
  // To starts with a blank entry so it can be left empty for a bill or income. From has no blank
  // because read_form refuses a schedule without a source account.
  std::vector<std::string> destinations{""};
  destinations.insert(destinations.end(), names.begin(), names.end());
  gui::Layout rows;
  rows.push_back({label("Every", 8),
                  gui::Combo(SCH_FREQ, std::move(frequencies), start.frequency, {.width = 11}),
                  label("From", 5), gui::Combo(SCH_FROM, names, start.from, {.width = 18}), label("To", 3),
                  gui::Combo(SCH_TO, std::move(destinations), start.to, {.width = 18})});
  rows.push_back({label("Amount", 8), input(SCH_AMOUNT, start.amount, 11),
                  gui::Check("Money in", SCH_IN, start.money_in,
                             {.tooltip = "Leave unticked for money going out (a bill); tick for money "
                                         "coming in (a salary)"}),
                  label("Next due", 9), input(SCH_NEXT, start.next, 11)});
  rows.push_back({label("Payee", 8), input(SCH_PAYEE, start.payee, 18), label("Category", 9),
                  gui::Combo(SCH_CATEGORY, category_choices(db), start.category, {.width = 18})});
  rows.push_back({label("Memo", 8), input(SCH_MEMO, start.memo, 32)});
  return rows;
}

ScheduleAnswer refuse(std::string message) { return {false, std::move(message)}; }

// The schedule at the first selected row, if the selection still names one.
std::optional<std::int64_t> selected_schedule(const gui::Values& values, ledger::Db& db) {
  // Keeps only the id and drops the refusal text. submit_schedule_delete calls
  // selected_schedule_id directly because it needs the message.
  return selected_schedule_id(values, db).id;
}

// Indexed by month minus one.
constexpr std::array<const char*, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "15 Oct", with the year when it is not the run date's.
std::string short_date(const std::string& date, const std::string& run_date) {
  const auto d = dates::parse_iso(date);
  // A date that does not parse is shown exactly as stored.
  if (!d) return date;
  std::string text = std::to_string(d->day) + " " + MONTHS.at(static_cast<std::size_t>(d->month - 1));
  // The year is compared on the first four characters of both strings. A date whose first four
  // characters differ from the run date's gets them appended, as in "15 Oct" plus the year.
  if (date.substr(0, 4) != run_date.substr(0, 4)) text += " " + date.substr(0, 4);
  return text;
}

// Used in the run preview: payee, category or memo first, then the transfer's destination, and the
// schedule number as a last resort, so a line always names something.
std::string schedule_name(ledger::Db& db, const ledger::Schedule& s) {
  std::string name = payee_or_category(db, s);
  if (!name.empty()) return name;
  if (s.to_account_id) {
    if (const auto to = ledger::get_account(db, *s.to_account_id)) return "the transfer to " + to->name;
  }
  return "schedule #" + std::to_string(s.id);
}

}  // namespace

// Only the first selected row counts. Its index is looked up in a fresh schedule_ids list that
// follows the table's order.
ScheduleChoice selected_schedule_id(const gui::Values& values, ledger::Db& db) {
  const gui::Rows rows = gui::value_rows(values, SCH_TABLE);
  if (rows.empty()) return {std::nullopt, "Select a schedule first."};
  const std::vector<std::int64_t> ids = schedule_ids(db);
  // A negative index, or one at or past the number of schedules, gets the reload refusal instead
  // of indexing out of bounds.
  if (rows.front() < 0 || static_cast<std::size_t>(rows.front()) >= ids.size()) {
    return {std::nullopt, "That schedule could not be found — reload the screen."};
  }
  return {ids[static_cast<std::size_t>(rows.front())], {}};
}

std::vector<std::string> _run_preview(ledger::Db& db, const std::vector<ledger::DueRun>& plan,
                                      const std::string& run_date) {
  // A long overdue weekly schedule names its first and last dates only.
  constexpr std::size_t LISTED = 6;
  std::vector<std::string> lines;
  for (const auto& run : plan) {
    // A transfer counts two rows per date, so a transfer with 3 dates reads "6 rows".
    const std::size_t rows = run.dates.size() * (run.schedule.is_transfer() ? 2 : 1);
    std::string line = count_of(static_cast<std::int64_t>(rows), "row", "rows") + " for " +
                       schedule_name(db, run.schedule) + ": ";
    if (run.dates.size() <= LISTED) {
      for (std::size_t i = 0; i < run.dates.size(); ++i) {
        line += (i ? ", " : "") + short_date(run.dates[i], run_date);
      }
    } else {
      line += short_date(run.dates.front(), run_date) + " … " + short_date(run.dates.back(), run_date) +
              " (" + count_of(static_cast<std::int64_t>(run.dates.size()), "date", "dates") + ")";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// This must stay the same call that schedules_pane uses for the table, or a selected row index
// would name the wrong schedule.
std::vector<std::int64_t> schedule_ids(ledger::Db& db) {
  std::vector<std::int64_t> ids;
  for (const auto& s : ledger::list_schedules(db, true)) ids.push_back(s.id);
  return ids;
}

gui::Layout schedules_pane(ledger::Db& db, const std::optional<std::string>& note,
                           std::optional<std::int64_t> editing) {
  // Without any account the form's From box cannot be filled, so only the title and a hint are
  // shown.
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

  // Same listing as schedule_ids, so table rows and ids line up by index.
  const std::vector<ledger::Schedule> schedules = ledger::list_schedules(db, true);
  for (auto& row : table_rows(db, schedules)) layout.push_back(std::move(row));

  // The count turns the warning colour once it is above zero.
  const std::size_t due = ledger::due_schedules(db).size();
  layout.push_back({gui::Text(count_of(static_cast<std::int64_t>(schedules.size()), "schedule", "schedules"),
                              {.font = gui::sans(9), .colour = P.muted}),
                    gui::Push(),
                    gui::Text(std::to_string(due) + " due today or earlier",
                              {.font = gui::sans(9), .colour = due > 0 ? P.warning : P.muted})});
  // The note row always exists under SCH_NOTE, and is empty when there is no note.
  layout.push_back({gui::Text(note.value_or(""),
                              {.key = SCH_NOTE, .font = gui::sans(10), .colour = P.dark, .expand_x = true})});
  layout.push_back({gui::Button("Process due now", "ACT:SCH_DUE", PRIMARY),
                    gui::Button("Pause selected", "ACT:SCH_PAUSE", QUIET),
                    gui::Button("Resume selected", "ACT:SCH_RESUME", QUIET),
                    gui::Button("Edit selected", "ACT:SCH_EDIT", QUIET),
                    gui::Button("Delete selected", "ACT:SCH_DELETE", QUIET)});
  layout.push_back({gui::HSeparator({.colour = P.selection, .pad = gui::Pad{0, 0, 8, 4}, .expand_x = true})});

  // An editing id that no longer resolves falls back to the add form.
  const auto edited = editing ? ledger::get_schedule(db, *editing) : std::nullopt;
  FormStart start;
  start.from = names.front();
  start.next = ledger::today();
  // A new schedule defaults to the first account and to today; editing replaces every field with
  // the stored values.
  if (edited) start = start_for(db, *edited);
  const std::string heading = edited ? "Edit schedule #" + std::to_string(edited->id) : "Add a schedule";
  layout.push_back({gui::Text(heading, {.font = gui::sans(10, gui::FontStyle::Bold), .colour = P.dark})});
  for (auto& row : add_form(db, names, start)) layout.push_back(std::move(row));
  // Editing offers Save and Cancel; otherwise the form only offers Add.
  if (edited) {
    layout.push_back({gui::Button("Save schedule", "ACT:SCH_SAVE", PRIMARY),
                      gui::Button("Cancel", "ACT:SCH_CANCEL", QUIET)});
  } else {
    layout.push_back({gui::Button("Add schedule", "ACT:ADD_SCHEDULE", PRIMARY)});
  }
  layout.push_back(_todo("Type the amount without a sign: money out unless Money in is ticked."));
  layout.push_back(_todo(
      "Leave 'To' blank for a bill or income; fill it in for a recurring transfer (no payee or category)."));
  return layout;
}

ScheduleAnswer submit_schedule_toggle(const gui::Values& values, ledger::Db& db, bool enabled) {
  // The empty selection is checked first so it gets its own message, separate from the not-found
  // refusal.
  if (gui::value_rows(values, SCH_TABLE).empty()) return refuse("Select a schedule first.");
  const auto id = selected_schedule(values, db);
  if (!id) return refuse("That schedule could not be found — reload the screen.");
  ledger::set_enabled(db, *id, enabled);
  return {true, "Schedule #" + std::to_string(*id) + (enabled ? " enabled." : " paused.")};
}

std::optional<ScheduleAnswer> submit_schedule_run(const gui::Values& values, ledger::Db& db) {
  const std::string today = ledger::today();
  try {
    const auto id = selected_schedule(values, db);
    // With no row selected the id is empty and every due schedule is planned. With a row selected
    // only that schedule is planned, even if it is not due yet.
    const auto plan = ledger::plan_due(db, {.date = today, .schedule_id = id});
    // An empty plan returns a success note without asking anything.
    if (plan.empty()) return ScheduleAnswer{true, "Nothing due on or before " + today + "."};
    std::string question;
    for (const auto& line : _run_preview(db, plan, today)) question += line + "\n";
    question +=
        id ? "\nRun schedule #" + std::to_string(*id) + " now, even if it isn't due?" : "\nPost them now?";
    // Any answer other than Yes returns nothing, and nothing is posted.
    if (gui::popup_yes_no(question, {.title = id ? "Run schedule" : "Process due schedules"}) !=
        gui::Answer::Yes) {
      return std::nullopt;
    }
    // process_due works out the runs again rather than reusing the plan; the counts in the message
    // come from its result and from the plan's size.
    const auto created = ledger::process_due(db, {.date = today, .schedule_id = id});
    const std::string rows =
        count_of(static_cast<std::int64_t>(created.size()), "transaction", "transactions");
    if (id) return ScheduleAnswer{true, "Created " + rows + " from schedule #" + std::to_string(*id) + "."};
    return ScheduleAnswer{
        true, "Created " + rows + " from " +
                  count_of(static_cast<std::int64_t>(plan.size()), "due schedule", "due schedules") + "."};
  } catch (const ledger::Error& e) {
    // The run is one transaction: nothing was posted.
    return refuse(e.what());
  }
}

}  // namespace hb::ui
