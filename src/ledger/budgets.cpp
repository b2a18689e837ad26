/*
 * Validates, stores and reads spending limits held in the budgets table, keyed by category and a
 * period text of "YYYY-MM" or "YYYY". Period text from callers is trimmed and checked by
 * require_period, require_month or require_year before any query runs. Dates default to the
 * clock's today. set_budget and remove_budget change rows inside a WriteScope. The readers resolve
 * a month's limit by preferring its month row and otherwise taking a twelfth of the year row
 * through monthly_share.
 */
#include "ledger/budgets.h"

#include <cstdio>

#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/trim.h"

namespace hb::ledger {
namespace {

// An empty view counts as all digits; callers check the length first.
bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

dates::Ymd require_date(const std::optional<std::string>& when) {
  // An absent date means the clock's today; a present one must parse as YYYY-MM-DD or the call
  // throws.
  const std::string text = when ? *when : clock::today();
  auto ymd = dates::parse_iso(text);
  if (!ymd) throw Error("date must be YYYY-MM-DD, got " + hb::quoted(text));
  return *ymd;
}

std::string format_month(int year, int month) {
  char buffer[16];
  // Zero-padded: year 2026 and month 9 give "2026-09".
  std::snprintf(buffer, sizeof buffer, "%04d-%02d", year, month);
  return buffer;
}

std::string format_year(int year) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d", year);
  return buffer;
}

std::string require_month(std::string_view period) {
  std::string trimmed = detail::trim(period);
  if (!is_month_key(trimmed)) {
    throw Error("a monthly budget needs a month such as 2026-09, got " + hb::quoted(trimmed));
  }
  return trimmed;
}

Budget read_budget(SQLite::Statement& st) {
  return Budget{
      .id = st.getColumn("id").getInt64(),
      .category_id = st.getColumn("category_id").getInt64(),
      .period = st.getColumn("period").getString(),
      .limit_pence = st.getColumn("limit_pence").getInt64(),
      .is_annual = st.getColumn("is_annual").getInt() != 0,
  };
}

std::optional<std::int64_t> budget_id_for(Db& db, std::int64_t category_id, const std::string& period) {
  // Relies on one row per category and period, which set_budget keeps by updating an existing row
  // rather than inserting another.
  SQLite::Statement st(db, "SELECT id FROM budgets WHERE category_id = ? AND period = ?");
  st.bind(1, category_id);
  st.bind(2, period);
  if (!st.executeStep()) return std::nullopt;
  return st.getColumn("id").getInt64();
}

// The twelfth of an annual limit that applies to each of its months.
Pence monthly_share(Pence annual_pence) { return annual_pence / 12; }

}  // namespace

std::string month_key(const std::optional<std::string>& when) {
  const dates::Ymd d = require_date(when);
  return format_month(d.year, d.month);
}

std::string year_key(const std::optional<std::string>& when) { return format_year(require_date(when).year); }

bool is_month_key(std::string_view text) {
  // "2026-09" passes; "2026-9", "2026/09", "2026-00" and "2026-13" fail.
  if (text.size() != 7 || text[4] != '-') return false;
  if (!all_digits(text.substr(0, 4)) || !all_digits(text.substr(5, 2))) return false;
  const int month = (text[5] - '0') * 10 + (text[6] - '0');
  return month >= 1 && month <= 12;
}

// Any four digits pass, "0000" included.
bool is_year_key(std::string_view text) { return text.size() == 4 && all_digits(text); }

std::vector<std::string> month_choices(const MonthChoicesOptions& options) {
  const dates::Ymd today = require_date(options.today);
  // The date is anchored on the 1st, which every month has, before stepping by months.
  const dates::Ymd first{today.year, today.month, 1};
  std::vector<std::string> keys;
  // With the defaults (12 back, 3 forward) and today 2026-09-15, this gives 16 keys, 2025-09
  // through 2026-12.
  for (int offset = -options.back; offset <= options.forward; ++offset) {
    const dates::Ymd d = dates::add_months(first, offset);
    keys.push_back(format_month(d.year, d.month));
  }
  return keys;
}

std::vector<std::string> year_choices(const YearChoicesOptions& options) {
  const int year = require_date(options.today).year;
  std::vector<std::string> keys;
  // The defaults give 8 keys; for 2026 they run from 2021 to 2028.
  for (int offset = -options.back; offset <= options.forward; ++offset)
    keys.push_back(format_year(year + offset));
  return keys;
}

std::string require_period(std::string_view period) {
  std::string trimmed = detail::trim(period);
  if (!is_month_key(trimmed) && !is_year_key(trimmed)) {
    throw Error("period must be a month such as 2026-09 or a year such as 2026, got " + hb::quoted(period));
  }
  return trimmed;
}

std::string require_year(std::string_view period) {
  std::string trimmed = detail::trim(period);
  if (!is_year_key(trimmed))
    throw Error("an annual budget needs a year such as 2026, got " + hb::quoted(period));
  return trimmed;
}

std::optional<Budget> get_budget(Db& db, std::int64_t budget_id) {
  SQLite::Statement st(db,
                       "SELECT id, category_id, period, limit_pence, is_annual FROM budgets WHERE id = ?");
  st.bind(1, budget_id);
  if (!st.executeStep()) return std::nullopt;
  return read_budget(st);
}

std::int64_t set_budget(Db& db, std::int64_t category_id, std::string_view period, Pence limit_pence,
                        const SetBudgetOptions& options) {
  const Category category = _require_category(db, category_id);
  if (category.kind != "expense") {
    throw Error(category.name +
                " is an income category \u2014 a budget limits spending, so it needs an expense category");
  }
  // require_period accepts either form, so the two checks below tie the form to is_annual: "2026"
  // with is_annual false is refused, and so is "2026-09" with it true.
  const std::string key = require_period(period);
  if (options.is_annual && !is_year_key(key)) {
    throw Error("an annual budget needs a year such as 2026, got " + hb::quoted(key));
  }
  if (!options.is_annual && !is_month_key(key)) {
    throw Error("a monthly budget needs a month such as 2026-09, got " + hb::quoted(key));
  }
  // Zero and negative limits are refused.
  if (limit_pence <= 0) throw Error("a budget limit must be more than nothing");

  WriteScope scope(db);
  auto existing = budget_id_for(db, category_id, key);
  // When the edited budget's own row already holds this category and period, existing equals
  // replace_id and that row is simply updated. Otherwise the old row is deleted and the lookup
  // repeated. A limit moved onto a period that already has one then overwrites that row's figure.
  if (options.replace_id && existing != options.replace_id) {
    // The edited limit moves: its old row goes, whatever its category and period.
    SQLite::Statement del(db, "DELETE FROM budgets WHERE id = ?");
    del.bind(1, *options.replace_id);
    del.exec();
    existing = budget_id_for(db, category_id, key);
  }
  std::int64_t id = 0;
  if (existing) {
    SQLite::Statement st(db, "UPDATE budgets SET limit_pence = ?, is_annual = ? WHERE id = ?");
    st.bind(1, limit_pence);
    st.bind(2, options.is_annual ? 1 : 0);
    st.bind(3, *existing);
    st.exec();
    id = *existing;
  } else {
    SQLite::Statement st(
        db, "INSERT INTO budgets (category_id, period, limit_pence, is_annual) VALUES (?, ?, ?, ?)");
    st.bind(1, category_id);
    st.bind(2, key);
    st.bind(3, limit_pence);
    st.bind(4, options.is_annual ? 1 : 0);
    st.exec();
    id = db.getLastInsertRowid();
  }
  scope.commit();
  return id;
}

void remove_budget(Db& db, std::int64_t budget_id) {
  // Checked before the write scope opens, so a missing id throws without starting a write.
  if (!get_budget(db, budget_id)) throw Error("no budget with id " + std::to_string(budget_id));
  WriteScope scope(db);
  SQLite::Statement st(db, "DELETE FROM budgets WHERE id = ?");
  st.bind(1, budget_id);
  st.exec();
  scope.commit();
}

std::vector<BudgetRow> list_budgets(Db& db, const ListBudgetsOptions& options) {
  std::optional<std::string> period;
  // A given filter is trimmed and validated. When absent, NULL is bound to both placeholders below
  // and every budget is listed.
  if (options.period) period = require_period(*options.period);
  // A budget whose category is gone is still listed, last, as if named "~".
  SQLite::Statement st(db,
                       "SELECT b.id, b.category_id, b.period, b.limit_pence, b.is_annual, "
                       "CASE WHEN pc.id IS NULL THEN c.name ELSE pc.name || ? || c.name END AS category, "
                       "c.kind AS kind FROM budgets b "
                       "LEFT JOIN categories c ON c.id = b.category_id "
                       "LEFT JOIN categories pc ON pc.id = c.parent_id WHERE (? IS NULL OR b.period = ?) "
                       "ORDER BY COALESCE(category, '~') COLLATE NOCASE, b.period, b.id");
  st.bind(1, std::string(LABEL_SEPARATOR));  // a sub-category shows under its parent
  bind_opt(st, 2, period);
  bind_opt(st, 3, period);
  std::vector<BudgetRow> rows;
  while (st.executeStep()) {
    BudgetRow row;
    // Fills the Budget part of the row; category and kind stay absent when the join found no
    // category.
    static_cast<Budget&>(row) = read_budget(st);
    row.category = opt_text(st.getColumn("category"));
    row.kind = opt_text(st.getColumn("kind"));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<Pence> get_budget_for_month(Db& db, std::int64_t category_id, std::string_view period) {
  // Only a month key is accepted here; a bare year throws.
  const std::string month = require_month(period);
  SQLite::Statement st(db, "SELECT limit_pence FROM budgets WHERE category_id = ? AND period = ?");
  st.bind(1, category_id);
  st.bind(2, month);
  if (st.executeStep()) return st.getColumn("limit_pence").getInt64();
  // reset keeps the category bound at 1, so only the period is rebound: "2026-09" becomes "2026".
  st.reset();
  st.bind(2, month.substr(0, 4));
  // An annual 120000 gives 10000 a month; 1000 gives 83, and the remaining 4 pence are dropped by
  // integer division.
  if (st.executeStep()) return monthly_share(st.getColumn("limit_pence").getInt64());
  return std::nullopt;
}

std::vector<MonthBudget> list_budgets_for_month(Db& db, std::string_view period) {
  const std::string month = require_month(period);
  // The second branch skips a category's annual row whenever that category has a row for :month,
  // so each category appears once. from_year orders month rows first, and a missing category's
  // empty name sorts first within its group.
  SQLite::Statement st(
      db,
      "SELECT b.category_id, COALESCE(c.name, '') AS name, b.limit_pence, 0 AS from_year "
      "FROM budgets b LEFT JOIN categories c ON c.id = b.category_id WHERE b.period = :month "
      "UNION ALL "
      "SELECT b.category_id, COALESCE(c.name, '') AS name, b.limit_pence, 1 AS from_year "
      "FROM budgets b LEFT JOIN categories c ON c.id = b.category_id WHERE b.period = :year "
      "AND NOT EXISTS (SELECT 1 FROM budgets m WHERE m.category_id = b.category_id "
      "AND m.period = :month) "
      "ORDER BY from_year, name COLLATE NOCASE, category_id");
  st.bind(":month", month);
  st.bind(":year", month.substr(0, 4));
  std::vector<MonthBudget> result;
  while (st.executeStep()) {
    const bool from_year = st.getColumn("from_year").getInt() != 0;
    const Pence limit = st.getColumn("limit_pence").getInt64();
    result.push_back(MonthBudget{
        .category_id = st.getColumn("category_id").getInt64(),
        .name = st.getColumn("name").getString(),
        .limit_pence = from_year ? monthly_share(limit) : limit,
        .is_annual = from_year,
    });
  }
  return result;
}

}  // namespace hb::ledger
