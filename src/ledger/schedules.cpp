/*
 * Keeps recurring schedules in the `schedules` table and turns the due ones into ledger rows.
 * Creating and updating a schedule check every referenced account, payee and category before
 * anything is written, so a failure carries a readable message. plan_due lists each schedule's due
 * dates up to the run date by stepping from next_date with _advance_date. process_due posts each
 * of those dates through post and moves last_date and next_date on, all under one WriteScope.
 * set_enabled uses the same stepping to skip occurrences missed while a schedule was paused, and
 * the stored day_of_month keeps a short month from pulling later dates earlier.
 */
#include "ledger/schedules.h"

#include <algorithm>
#include <functional>

#include "ledger/accounts.h"
#include "ledger/clock.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "ledger/trim.h"

namespace hb::ledger {

namespace {

// Every query that feeds read_schedule starts with this, because read_schedule looks its columns
// up by these names.
constexpr const char* SELECT_SCHEDULE =
    "SELECT id, frequency, next_date, last_date, from_account_id, to_account_id, amount_pence, payee_id, "
    "category_id, memo, enabled, active, day_of_month FROM schedules";

// An exact, case-sensitive match against the four FREQUENCIES, so "Monthly" counts as unknown.
bool known_frequency(std::string_view frequency) {
  return std::find(FREQUENCIES.begin(), FREQUENCIES.end(), frequency) != FREQUENCIES.end();
}

void require_frequency(std::string_view frequency) {
  if (!known_frequency(frequency)) throw Error("unknown frequency: " + hb::quoted(frequency));
}

// The database would refuse a dangling reference too, but with a message no
// user could act on.
void require_row(Db& db, const char* table, const char* what, std::int64_t id) {
  // The table name is concatenated into the SQL, but it only ever comes from the three fixed
  // wrappers below; the id is bound.
  SQLite::Statement st(db, std::string("SELECT 1 FROM ") + table + " WHERE id = ?");
  st.bind(1, id);
  if (!st.executeStep()) throw Error(std::string("no ") + what + " with id " + std::to_string(id));
}
void require_account(Db& db, std::int64_t id) { require_row(db, "accounts", "account", id); }
void require_payee(Db& db, std::int64_t id) { require_row(db, "payees", "payee", id); }
void require_category(Db& db, std::int64_t id) { require_row(db, "categories", "category", id); }

// A NULL day_of_month leaves the field absent, and callers then fall back to the day of next_date.
Schedule read_schedule(SQLite::Statement& st) {
  Schedule s;
  s.id = st.getColumn("id").getInt64();
  s.frequency = st.getColumn("frequency").getString();
  s.next_date = st.getColumn("next_date").getString();
  s.last_date = opt_text(st.getColumn("last_date"));
  s.from_account_id = st.getColumn("from_account_id").getInt64();
  s.to_account_id = opt_int(st.getColumn("to_account_id"));
  s.amount_pence = st.getColumn("amount_pence").getInt64();
  s.payee_id = opt_int(st.getColumn("payee_id"));
  s.category_id = opt_int(st.getColumn("category_id"));
  s.memo = opt_text(st.getColumn("memo"));
  s.enabled = st.getColumn("enabled").getInt() != 0;
  s.active = st.getColumn("active").getInt() != 0;
  if (const auto day = opt_int(st.getColumn("day_of_month"))) s.day_of_month = static_cast<int>(*day);
  return s;
}

std::vector<Schedule> read_all(SQLite::Statement& st) {
  std::vector<Schedule> result;
  while (st.executeStep()) result.push_back(read_schedule(st));
  return result;
}

// Gives 0 for text that does not parse; _advance_date reads 0 as "use the date's own day".
int day_of(std::string_view date) {
  const auto parsed = dates::parse_iso(date);
  return parsed ? parsed->day : 0;
}

// Writes one schedule's row (or transfer pair) for one date and returns the ids.
std::vector<std::int64_t> post(Db& db, const Schedule& s, const std::string& run_date) {
  // A memo of only white space is no memo: the rows still say where they came from.
  const bool blank = detail::trim_view(s.memo.value_or("")).empty();
  const std::string memo = blank ? std::string("Recurring") : *s.memo;
  // A transfer posts both legs with the same memo and returns the canonical id before the mirror
  // id, which is the order process_due reports.
  if (s.to_account_id) {
    const TransferPair pair = make_transfer(db, s.from_account_id, *s.to_account_id, run_date, s.amount_pence,
                                            {.memo_from = memo, .memo_to = memo});
    return {pair.canonical_id, pair.mirror_id};
  }
  // The amount is held as typed: minus is money out. A liability stores its
  // rows in the debt frame, where money out (a card payment made with it)
  // raises what is owed, so the sign flips there.
  const auto account = get_account(db, s.from_account_id);
  // posted inside process_due's single write scope, this throw makes the whole run fail, so
  // nothing from that run is committed.
  if (!account) throw Error("no account with id " + std::to_string(s.from_account_id));
  const Pence stored = _uniform_value(s.amount_pence, account->is_liability);
  return {add_transaction(db, s.from_account_id, run_date, stored,
                          {.payee_id = s.payee_id, .category_id = s.category_id, .memo = memo})};
}

}  // namespace

namespace detail {

// Example: "2024-01-31" monthly with day 31 steps to 2024-02-01, is clamped to 29, and gives
// "2024-02-29". The next step, again with day 31, gives "2024-03-31" and not the 29th.
std::string _advance_date(std::string_view date, std::string_view frequency, int day_of_month) {
  require_frequency(frequency);
  require_valid_date(date);
  const dates::Ymd from = *dates::parse_iso(date);
  // A weekly step ignores day_of_month.
  if (frequency == "weekly") return dates::format_iso(dates::add_days(from, 7));
  // require_frequency has already limited the input to the four known names, so anything that
  // falls through to 12 here is "yearly".
  const int months = frequency == "monthly" ? 1 : frequency == "quarterly" ? 3 : 12;
  // Stepping from day 1 means add_months never sees a day that overflows the target month; the
  // real day is put back afterwards.
  dates::Ymd to = dates::add_months({from.year, from.month, 1}, months);
  // A day of 0 or above 31 falls back to the source date's own day.
  const int wanted = day_of_month >= 1 && day_of_month <= 31 ? day_of_month : from.day;
  to.day = std::min(wanted, dates::days_in_month(to.year, to.month));
  return dates::format_iso(to);
}

}  // namespace detail

// Every default "today" in this file comes from clock::today through here.
std::string today() { return clock::today(); }

// The checks that need no database run before the lookups, and the first one to fail throws, so
// nothing is written on any refusal.
std::int64_t create_schedule(Db& db, std::string_view frequency, std::optional<std::int64_t> from_account_id,
                             Pence amount_pence, const NewSchedule& options) {
  require_frequency(frequency);
  if (!from_account_id) throw Error("from_account_id is required");
  if (amount_pence == 0) throw Error("amount_pence must not be zero");
  require_negatable(amount_pence);  // it is negated when posted to a liability
  if (options.to_account_id) {
    if (*options.to_account_id == *from_account_id) throw Error("a transfer needs two different accounts");
    // A zero amount has already been refused above, so this leaves only positive transfer amounts.
    if (amount_pence < 0) throw Error("a transfer's amount must be positive");
    if (options.payee_id || options.category_id) {
      throw Error("transfer schedules cannot have a category or payee");
    }
  }
  const std::string next_date = options.next_date.value_or(today());
  require_valid_date(next_date);
  require_account(db, *from_account_id);
  if (options.to_account_id) require_account(db, *options.to_account_id);
  if (options.payee_id) require_payee(db, *options.payee_id);
  if (options.category_id) require_category(db, *options.category_id);

  WriteScope write(db);
  SQLite::Statement st(
      db,
      "INSERT INTO schedules (frequency, next_date, from_account_id, to_account_id, amount_pence, "
      "payee_id, category_id, memo, enabled, active, day_of_month) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?)");
  st.bind(1, std::string(frequency));
  st.bind(2, next_date);
  st.bind(3, *from_account_id);
  bind_opt(st, 4, options.to_account_id);
  st.bind(5, amount_pence);
  bind_opt(st, 6, options.payee_id);
  bind_opt(st, 7, options.category_id);
  bind_opt(st, 8, options.memo);
  // Stores the day the schedule keeps. For example, a next_date of "2024-01-31" stores 31, so
  // later months return to the 31st whenever they have one.
  st.bind(9, day_of(next_date));
  st.exec();
  // Read before commit, on the same connection that ran the insert.
  const std::int64_t id = db.getLastInsertRowid();
  write.commit();
  return id;
}

std::optional<Schedule> get_schedule(Db& db, std::int64_t schedule_id) {
  SQLite::Statement st(db, std::string(SELECT_SCHEDULE) + " WHERE id = ?");
  st.bind(1, schedule_id);
  if (!st.executeStep()) return std::nullopt;
  return read_schedule(st);
}

// With include_inactive, disabled and inactive rows are listed too, in the same order.
std::vector<Schedule> list_schedules(Db& db, bool include_inactive) {
  SQLite::Statement st(db, std::string(SELECT_SCHEDULE) +
                               (include_inactive ? "" : " WHERE enabled = 1 AND active = 1") +
                               " ORDER BY next_date, id");
  return read_all(st);
}

void set_enabled(Db& db, std::int64_t schedule_id, bool enabled) {
  WriteScope write(db);
  // Reading the row inside the write scope means the paused check and the update see the same
  // state. For an unknown id, before is empty and the update touches no row.
  const auto before = get_schedule(db, schedule_id);
  SQLite::Statement st(db, "UPDATE schedules SET enabled = ? WHERE id = ?");
  st.bind(1, enabled ? 1 : 0);
  st.bind(2, schedule_id);
  st.exec();
  // Only a real resume, from paused to enabled with a valid date, moves next_date; pausing, or
  // enabling one that is already enabled, leaves it alone.
  if (enabled && before && !before->enabled && dates::is_iso_date(before->next_date)) {
    // What fell due while paused is posted once at most: the latest missed
    // occurrence stays due, the ones before it are skipped.
    const std::string now = today();
    const int day = before->day_of_month.value_or(day_of(before->next_date));
    std::string next = before->next_date;
    // ISO dates compare correctly as text. Example: monthly, next_date "2024-01-15", today
    // "2024-04-20". The steps 02-15, 03-15 and 04-15 are all ≤ today, so next becomes
    // "2024-04-15", and 05-15 stops the loop. A next_date still in the future never steps.
    for (std::string step = detail::_advance_date(next, before->frequency, day); step <= now;
         step = detail::_advance_date(step, before->frequency, day)) {
      next = step;
    }
    // When no step fell due, no second update is issued.
    if (next != before->next_date) {
      SQLite::Statement move_on(db, "UPDATE schedules SET next_date = ? WHERE id = ?");
      move_on.bind(1, next);
      move_on.bind(2, schedule_id);
      move_on.exec();
    }
  }
  write.commit();
}

bool delete_schedule(Db& db, std::int64_t schedule_id) {
  WriteScope write(db);
  SQLite::Statement st(db, "DELETE FROM schedules WHERE id = ?");
  st.bind(1, schedule_id);
  // 0 for an unknown id, which becomes the false return.
  const int changed = st.exec();
  write.commit();
  return changed > 0;
}

int update_schedule(Db& db, std::int64_t schedule_id, const ScheduleUpdate& f) {
  // Every check runs before the write scope opens, so a refused update writes nothing.
  if (f.frequency) require_frequency(*f.frequency);
  if (f.next_date) require_valid_date(*f.next_date);
  // A zero amount could never be posted and would fail every later run.
  if (f.amount_pence && *f.amount_pence == 0) throw Error("amount_pence must not be zero");
  if (f.amount_pence) require_negatable(*f.amount_pence);
  if (f.from_account_id) require_account(db, *f.from_account_id);
  // An outer value that holds an empty inner optional clears the column, and clearing needs no
  // existence check.
  if (f.to_account_id && *f.to_account_id) require_account(db, **f.to_account_id);
  if (f.payee_id && *f.payee_id) require_payee(db, **f.payee_id);
  if (f.category_id && *f.category_id) require_category(db, **f.category_id);

  // Column names come from this list only; every value is a bound parameter.
  std::vector<std::string> sets;
  std::vector<std::function<void(SQLite::Statement&, int)>> binds;
  // Each value is copied into its binder so it outlives this call. sets and binds grow together,
  // so binder i fills placeholder i+1.
  const auto add = [&](const char* column, auto value) {
    sets.push_back(std::string(column) + " = ?");
    binds.push_back([value](SQLite::Statement& st, int index) { bind_opt(st, index, value); });
  };
  using OptInt = std::optional<std::int64_t>;
  using OptText = std::optional<std::string>;
  if (f.memo) add("memo", OptText(*f.memo));
  if (f.active) add("active", OptInt(*f.active ? 1 : 0));
  if (f.enabled) add("enabled", OptInt(*f.enabled ? 1 : 0));
  if (f.payee_id) add("payee_id", OptInt(*f.payee_id));
  if (f.frequency) add("frequency", OptText(*f.frequency));
  if (f.next_date) add("next_date", OptText(*f.next_date));
  // A new next_date also resets the kept day. For example, "2024-06-30" makes later monthly steps
  // land on the 30th, clamped in shorter months.
  if (f.next_date) add("day_of_month", OptInt(day_of(*f.next_date)));
  if (f.category_id) add("category_id", OptInt(*f.category_id));
  if (f.amount_pence) add("amount_pence", OptInt(*f.amount_pence));
  if (f.to_account_id) add("to_account_id", OptInt(*f.to_account_id));
  if (f.from_account_id) add("from_account_id", OptInt(*f.from_account_id));
  // Nothing to set returns before any write scope or SQL.
  if (sets.empty()) return 0;

  std::string sql = "UPDATE schedules SET ";
  for (std::size_t i = 0; i < sets.size(); ++i) sql += (i ? ", " : "") + sets[i];
  sql += " WHERE id = ?";
  WriteScope write(db);
  SQLite::Statement st(db, sql);
  for (std::size_t i = 0; i < binds.size(); ++i) binds[i](st, static_cast<int>(i) + 1);
  // The id is the last placeholder, after all the SET values.
  st.bind(static_cast<int>(binds.size()) + 1, schedule_id);
  const int changed = st.exec();
  write.commit();
  return changed;
}

// next_date <= ? is a text comparison, which orders ISO dates correctly.
std::vector<Schedule> due_schedules(Db& db, const std::optional<std::string>& on) {
  const std::string date = on.value_or(today());
  require_valid_date(date);
  SQLite::Statement st(db, std::string(SELECT_SCHEDULE) +
                               " WHERE enabled = 1 AND active = 1 AND next_date <= ? ORDER BY next_date, id");
  st.bind(1, date);
  return read_all(st);
}

std::vector<DueRun> plan_due(Db& db, const ProcessOptions& options) {
  const std::string run_date = options.date.value_or(today());
  require_valid_date(run_date);
  std::vector<Schedule> work;
  // Asked for by id, a disabled, inactive or not-yet-due schedule is still planned.
  if (options.schedule_id) {
    auto one = get_schedule(db, *options.schedule_id);
    if (!one) throw Error("no such schedule: " + std::to_string(*options.schedule_id));
    work.push_back(std::move(*one));
  } else {
    work = due_schedules(db, run_date);
  }
  std::vector<DueRun> plan;
  for (Schedule& s : work) {
    // A stored next_date that is not a valid date stops the whole plan here, not just this
    // schedule.
    require_valid_date(s.next_date);
    DueRun run{.schedule = std::move(s)};
    const Schedule& schedule = run.schedule;
    const int day = schedule.day_of_month.value_or(day_of(schedule.next_date));
    // Example: weekly, next_date "2024-03-01", run date "2024-03-20" gives 03-01, 03-08 and 03-15;
    // 03-22 ends the loop.
    for (std::string due = schedule.next_date; due <= run_date;
         due = detail::_advance_date(due, schedule.frequency, day)) {
      run.dates.push_back(due);
    }
    // Only a schedule fetched by id can reach this with no dates, because due_schedules returns
    // only rows with next_date on or before the run date.
    if (run.dates.empty()) run.dates.push_back(run_date);  // run by id before it is due: paid early
    plan.push_back(std::move(run));
  }
  return plan;
}

std::vector<std::int64_t> process_due(Db& db, const ProcessOptions& options) {
  // One transaction for the whole run, the plan read inside it: the writes
  // below join it.
  WriteScope write(db);
  // The plan is read after the scope opens, so the schedules cannot change between planning and
  // posting.
  const std::vector<DueRun> plan = plan_due(db, options);
  std::vector<std::int64_t> created;
  // Prepared once and reset for each schedule.
  SQLite::Statement move_on(db, "UPDATE schedules SET last_date = ?, next_date = ? WHERE id = ?");
  for (const DueRun& run : plan) {
    const Schedule& s = run.schedule;
    // Any post that throws skips the commit below, so the run's earlier rows are not committed
    // either.
    for (const std::string& date : run.dates) {
      const auto ids = post(db, s, date);
      created.insert(created.end(), ids.begin(), ids.end());
    }
    // Paid early, the occurrence it stands for is the one at next_date.
    const std::string last_due = run.dates.back() < s.next_date ? s.next_date : run.dates.back();
    move_on.reset();
    // last_date records the newest row actually posted, which is the run date when the schedule
    // was paid early.
    move_on.bind(1, run.dates.back());
    move_on.bind(2,
                 detail::_advance_date(last_due, s.frequency, s.day_of_month.value_or(day_of(s.next_date))));
    move_on.bind(3, s.id);
    move_on.exec();
  }
  write.commit();
  return created;
}

}  // namespace hb::ledger
