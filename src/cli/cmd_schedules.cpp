// add-schedule, edit-schedule, delete-schedule, schedules, run-due, budget, budgets.
#include <map>

#include "cli/app.h"
#include "cli/records.h"
#include "cli/table.h"
#include "ledger/accounts.h"
#include "ledger/budgets.h"
#include "ledger/categories.h"
#include "ledger/error.h"
#include "ledger/import_csv.h"
#include "ledger/payees.h"
#include "ledger/plural.h"
#include "ledger/quote.h"
#include "ledger/schedules.h"
#include "ledger/transactions.h"
#include "ledger/trim.h"
#include "ledger/typed_date.h"

namespace hb::cli {

namespace {

// Optional fields such as last_date, to_account_id, payee_id, category_id and memo are passed as
// they are, so an absent one reaches the writer as an empty optional.
void write_schedule(json::Writer& w, const ledger::Schedule& s) {
  w.begin_object()
      .field("id", s.id)
      .field("frequency", s.frequency)
      .field("next_date", s.next_date)
      .field("last_date", s.last_date)
      .field("from_account_id", s.from_account_id)
      .field("to_account_id", s.to_account_id)
      .field("amount_pence", s.amount_pence)
      .field("payee_id", s.payee_id)
      .field("category_id", s.category_id)
      .field("memo", s.memo)
      .field("enabled", s.enabled)
      .field("active", s.active)
      .end_object();
}

// Archived accounts are included, so a schedule pointing at an archived account still shows that
// account's name.
std::map<std::int64_t, std::string> account_names(ledger::Db& db) {
  std::map<std::int64_t, std::string> names;
  for (const auto& a : ledger::list_accounts(db, {.include_archived = true})) names[a.id] = a.name;
  return names;
}

// The positionals are, in order, the frequency, the source account and a signed amount. Account
// and money text are resolved before any write begins.
int add_schedule_command(Context& ctx) {
  auto& db = ctx.db();
  const auto& args = ctx.inv.positionals;
  const std::string frequency = args.at(0);
  const std::int64_t from = account_id_for(db, args.at(1));
  const Pence amount = parse_money(args.at(2));
  ledger::NewSchedule options;
  if (const auto to = ctx.inv.value("to")) options.to_account_id = account_id_for(db, *to);
  if (const auto next = ctx.inv.value("next")) {
    // Read like the Recurring screen reads it: any of the statement date forms.
    const std::string date = ledger::optional_typed_date(*next, "Next date");
    if (!date.empty()) options.next_date = date;
  }
  // An absent --category is passed on as empty text and resolved by category_id_for like any other
  // name.
  options.category_id = category_id_for(db, ctx.inv.value("category").value_or(""));
  if (const auto memo = ctx.inv.value("memo")) {
    // A memo that is blank after trimming leaves the field unset instead of storing whitespace.
    const std::string trimmed = ledger::detail::trim(*memo);
    if (!trimmed.empty()) options.memo = trimmed;
  }
  // One transaction, so a schedule the ledger refuses leaves no new payee behind.
  ledger::WriteScope write(db);
  if (const auto payee = ctx.inv.value("payee")) options.payee_id = ledger::get_or_create_payee(db, *payee);
  const std::int64_t id = ledger::create_schedule(db, frequency, from, amount, options);
  write.commit();

  // The schedule is read back so the output shows what was stored, including the next date the
  // ledger chose.
  const auto schedule = ledger::get_schedule(db, id);
  if (!schedule) throw ledger::Error("no such schedule: " + std::to_string(id));
  if (ctx.json()) {
    json::Writer w(ctx.out);
    write_schedule(w, *schedule);
    return 0;
  }
  const auto names = account_names(db);
  // names.at cannot miss for from, because account_id_for resolved it just above. A schedule with
  // no destination account is described as money "out".
  ctx.out << "Recurring " << schedule->frequency << ' ' << magnitude(amount) << " from " << names.at(from)
          << ' '
          << (schedule->to_account_id ? "to " + names.at(*schedule->to_account_id) : std::string("out"))
          << " scheduled (schedule #" << id << ", first due " << schedule->next_date << ").\n";
  return 0;
}

int schedules_command(Context& ctx) {
  auto& db = ctx.db();
  // --all is passed straight to list_schedules; without it the list is whatever that function
  // returns by default.
  const auto schedules = ledger::list_schedules(db, ctx.inv.flag("all"));
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_array();
    for (const auto& s : schedules) write_schedule(w, s);
    w.end_array();
    return 0;
  }
  const auto names = account_names(db);
  // A stored id with no matching account shows as "?" rather than throwing as names.at would.
  const auto name_of = [&](std::int64_t id) {
    const auto it = names.find(id);
    return it == names.end() ? std::string("?") : it->second;
  };
  std::vector<TableRow> rows;
  for (const auto& s : schedules) {
    // The label is the payee's name, else the category's name, else the memo, else empty; a payee
    // or category that cannot be found is skipped over.
    std::string label;
    if (s.payee_id) {
      if (const auto p = ledger::get_payee(db, *s.payee_id)) label = p->name;
    }
    if (label.empty() && s.category_id) {
      if (const auto c = ledger::get_category(db, *s.category_id)) label = c->name;
    }
    if (label.empty()) label = s.memo.value_or("");
    rows.push_back({std::to_string(s.id), s.next_date, s.frequency, name_of(s.from_account_id),
                    s.to_account_id ? name_of(*s.to_account_id) : "—", money(s.amount_pence), label,
                    s.enabled ? "yes" : "paused"});
  }
  print_table(ctx.out,
              {{"ID", true},
               {"Next due"},
               {"Every"},
               {"From"},
               {"To"},
               {"Amount", true},
               {"Payee / category"},
               {"On"}},
              rows);
  ctx.out << count_of(static_cast<std::int64_t>(schedules.size()), "schedule") << ", "
          << ledger::due_schedules(db).size() << " due today or earlier\n";
  return 0;
}

// The next due date as the Recurring screen reads it: any of the statement date forms.
std::string next_date_from(const std::string& given) {
  // Unlike add-schedule, which uses optional_typed_date, this reads the date with parse_date and
  // throws with an example when nothing is parsed.
  const std::string text = ledger::detail::trim(given);
  const auto parsed = ledger::parse_date(text);
  if (!parsed) throw ledger::Error("Next date: could not read " + hb::quoted(text) + " — try 2026-03-31.");
  return *parsed;
}

std::int64_t existing_schedule(ledger::Db& db, const std::string& text) {
  // parse_integer gets "ID" as the label for its own error; the existence check then turns a
  // missing id into "no such schedule".
  const std::int64_t id = parse_integer(text, "ID");
  if (!ledger::get_schedule(db, id)) throw ledger::Error("no such schedule: " + std::to_string(id));
  return id;
}

// Changes only the options given; an empty --to, --payee, --category or
// --memo clears that field.
int edit_schedule_command(Context& ctx) {
  auto& db = ctx.db();
  // The write scope opens before anything else, so a payee created here, the update and the rule
  // checks below are all undone together if any of them throws before commit.
  ledger::WriteScope write(db);
  const std::int64_t id = existing_schedule(db, ctx.inv.positionals.at(0));
  ledger::ScheduleUpdate update;
  if (const auto every = ctx.inv.value("every")) update.frequency = ledger::detail::trim(*every);
  if (const auto from = ctx.inv.value("from")) update.from_account_id = account_id_for(db, *from);
  if (const auto amount = ctx.inv.value("amount")) update.amount_pence = parse_money(*amount);
  if (const auto next = ctx.inv.value("next")) update.next_date = next_date_from(*next);
  if (const auto to = ctx.inv.value("to")) {
    // The outer optional means "change this field" and the inner one carries the new value: --to
    // "" stores {nullopt} and clears the destination, while --to Savings stores the id of Savings.
    update.to_account_id = std::optional<std::optional<std::int64_t>>(
        ledger::detail::trim(*to).empty() ? std::nullopt : std::optional(account_id_for(db, *to)));
  }
  if (const auto category = ctx.inv.value("category")) {
    // The category is set to whatever category_id_for returns for the given text, so a result with
    // no id clears the field.
    update.category_id = std::optional<std::optional<std::int64_t>>(category_id_for(db, *category));
  }
  if (const auto memo = ctx.inv.value("memo")) {
    const std::string trimmed = ledger::detail::trim(*memo);
    update.memo =
        std::optional<std::optional<std::string>>(trimmed.empty() ? std::nullopt : std::optional(trimmed));
  }
  if (const auto payee = ctx.inv.value("payee")) {
    update.payee_id = std::optional<std::optional<std::int64_t>>(
        ledger::detail::trim(*payee).empty() ? std::nullopt
                                             : std::optional(ledger::get_or_create_payee(db, *payee)));
  }
  (void)ledger::update_schedule(db, id, update);
  // The rules a new schedule must keep hold for an edited one too.
  const auto after = *ledger::get_schedule(db, id);
  // These checks run on the row as stored after the update, so they also catch a conflict between
  // a new option and an old field, such as adding --to to a schedule that already has a payee.
  if (after.to_account_id) {
    if (*after.to_account_id == after.from_account_id)
      throw ledger::Error("a transfer needs two different accounts");
    // A zero amount passes this check; only a negative transfer amount is refused.
    if (after.amount_pence < 0) throw ledger::Error("a transfer's amount must be positive");
    if (after.payee_id || after.category_id)
      throw ledger::Error("transfer schedules cannot have a category or payee");
  }
  write.commit();
  if (ctx.json()) {
    json::Writer w(ctx.out);
    write_schedule(w, after);
    return 0;
  }
  ctx.out << "Schedule #" << id << " saved: " << after.frequency << ' ' << money(after.amount_pence)
          << ", next due " << after.next_date << ".\n";
  return 0;
}

int delete_schedule_command(Context& ctx) {
  auto& db = ctx.db();
  const std::int64_t id = existing_schedule(db, ctx.inv.positionals.at(0));
  // The id was checked just above, so this error appears only if delete_schedule still reports
  // false.
  if (!ledger::delete_schedule(db, id)) throw ledger::Error("no such schedule: " + std::to_string(id));
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object().field("deleted", id).end_object();
    return 0;
  }
  ctx.out << "Schedule #" << id << " deleted; the rows it posted stay.\n";
  return 0;
}

int run_due_command(Context& ctx) {
  auto& db = ctx.db();
  std::string date = ledger::today();
  if (const auto given = ctx.inv.value("date")) {
    // require_typed_date throws when the given text does not read as a date, unlike the optional
    // form used for --next.
    date = ledger::require_typed_date(*given, "Date");
  }
  const bool preview = ctx.inv.flag("preview");
  // The plan is always computed, even in preview; process_due runs only when the plan has
  // something due and --preview is off, with the same date.
  const auto plan = ledger::plan_due(db, {.date = date});
  std::vector<std::int64_t> created;
  if (!plan.empty() && !preview) created = ledger::process_due(db, {.date = date});
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object().field("date", date).key("schedules").begin_array();
    // "schedules" and "dates" are parallel arrays: dates[i] holds the occurrence dates of
    // schedules[i].
    for (const auto& run : plan) w.value(run.schedule.id);
    w.end_array().key("dates").begin_array();
    for (const auto& run : plan) {
      w.begin_array();
      for (const auto& d : run.dates) w.value(d);
      w.end_array();
    }
    w.end_array().key("created").begin_array();
    for (const auto id : created) w.value(id);
    w.end_array().end_object();
    return 0;
  }
  if (plan.empty()) {
    ctx.out << "Nothing due on or before " << date << ".\n";
    return 0;
  }
  std::size_t rows = 0;
  for (const auto& run : plan) {
    // A transfer posts two rows per due date, so a transfer due on 3 dates counts 6 rows.
    const std::size_t n = run.dates.size() * (run.schedule.is_transfer() ? 2 : 1);
    rows += n;
    ctx.out << "Schedule #" << run.schedule.id << ": " << n << (n == 1 ? " row" : " rows") << ", dated";
    for (std::size_t i = 0; i < run.dates.size(); ++i) ctx.out << (i ? ", " : " ") << run.dates[i];
    ctx.out << "\n";
  }
  if (preview) {
    // The preview total is worked out from the plan, while the real run reports how many ids
    // process_due returned.
    ctx.out << "Would create " << rows << (rows == 1 ? " transaction" : " transactions")
            << "; nothing written.\n";
  } else {
    ctx.out << "Created " << created.size() << (created.size() == 1 ? " transaction" : " transactions")
            << " from " << plan.size() << (plan.size() == 1 ? " due schedule" : " due schedules") << ".\n";
  }
  return 0;
}

int budget_command(Context& ctx) {
  auto& db = ctx.db();
  const auto& args = ctx.inv.positionals;
  // category_id_for may return no id, which is refused here before any budget is set.
  const auto category_id = category_id_for(db, args.at(0));
  if (!category_id) throw ledger::Error("Pick the category to set a limit for.");
  const Pence limit = parse_money(args.at(2));
  const bool annual = ctx.inv.flag("annual");
  // The positionals are the category, then the period text passed to set_budget, then the limit;
  // --annual marks the limit as yearly.
  const std::int64_t id = ledger::set_budget(db, *category_id, args.at(1), limit, {.is_annual = annual});
  // set_budget returns only an id, so the full row is found by scanning every budget. If no listed
  // budget has that id, nothing is printed and the command still returns 0.
  for (const auto& b : ledger::list_budgets(db)) {
    if (b.id != id) continue;
    if (ctx.json()) {
      json::Writer w(ctx.out);
      write_budget_row(w, b);
    } else {
      ctx.out << b.category.value_or("(category deleted)") << ": " << money(b.limit_pence) << " — "
              << (b.is_annual ? "annual budget" : "budget") << " for " << b.period << ".\n";
    }
  }
  return 0;
}

// A budget whose category no longer exists shows as "(category deleted)" in the table.
int budgets_command(Context& ctx) {
  const auto budgets = ledger::list_budgets(ctx.db());
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_array();
    for (const auto& b : budgets) write_budget_row(w, b);
    w.end_array();
    return 0;
  }
  std::vector<TableRow> rows;
  for (const auto& b : budgets) {
    rows.push_back({std::to_string(b.id), b.category.value_or("(category deleted)"), b.period,
                    money(b.limit_pence), b.is_annual ? "annual" : "month"});
  }
  print_table(ctx.out, {{"ID", true}, {"Category"}, {"Period"}, {"Limit", true}, {"Per"}}, rows);
  return 0;
}

}  // namespace

// The first boolean is true for the commands that write (add, edit and delete a schedule, run-due
// and budget) and false for the two listings.
void add_schedule_commands(std::vector<Command>& commands) {
  commands.push_back({{"add-schedule",
                       {"FREQUENCY", "FROM", "AMOUNT"},
                       {{"to", "ACCOUNT", false, "make it a recurring transfer into this account"},
                        {"next", "DATE", false, "first due date (default today)"},
                        {"payee", "P", false, "the payee (created when new)"},
                        {"category", "C", false, "the category"},
                        {"memo", "M", false, "a memo (default \"Recurring\")"}},
                       "Add a recurring schedule: FREQUENCY is weekly, monthly, quarterly or yearly; AMOUNT "
                       "is negative for\n"
                       "money out and positive for money in, or the positive amount a transfer moves."},
                      true,
                      true,
                      add_schedule_command});
  commands.push_back({{"schedules",
                       {},
                       {{"all", "", false, "include paused and inactive schedules"}},
                       "List the recurring schedules by next due date."},
                      false,
                      true,
                      schedules_command});
  commands.push_back(
      {{"edit-schedule",
        {"ID"},
        {{"every", "FREQUENCY", false, "weekly, monthly, quarterly or yearly"},
         {"from", "ACCOUNT", false, "the account (a transfer's source)"},
         {"to", "ACCOUNT", false, "the transfer's destination; empty makes it a bill or income"},
         {"amount", "AMOUNT", false, "negative for money out, positive for money in"},
         {"next", "DATE", false, "the next due date (also the day of the month it keeps)"},
         {"payee", "P", false, "the payee (created when new); empty clears it"},
         {"category", "C", false, "the category; empty clears it"},
         {"memo", "M", false, "the memo; empty clears it"}},
        "Change a recurring schedule: only the options given."},
       true,
       true,
       edit_schedule_command});
  commands.push_back(
      {{"delete-schedule", {"ID"}, {}, "Delete a recurring schedule; the transactions it posted stay."},
       true,
       true,
       delete_schedule_command});
  commands.push_back({{"run-due",
                       {},
                       {{"date", "D", false, "the run date (default today)"},
                        {"preview", "", false, "list the rows a run would post and write nothing"}},
                       "Post every occurrence due on or before the run date, each on its own due date, "
                       "all or nothing."},
                      true,
                      true,
                      run_due_command});
  commands.push_back(
      {{"budget",
        {"CATEGORY", "PERIOD", "AMOUNT"},
        {{"annual", "", false, "a limit for the whole year (PERIOD is YYYY)"}},
        "Set a spending limit for an expense category for a month (YYYY-MM) or, with --annual, a year."},
       true,
       true,
       budget_command});
  commands.push_back({{"budgets", {}, {}, "List the budgets."}, false, true, budgets_command});
}

}  // namespace hb::cli
