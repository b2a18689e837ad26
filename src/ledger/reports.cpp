#include "ledger/reports.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "ledger/category_label_sql.h"
#include "ledger/clock.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/trim.h"

namespace hb::ledger::reports {
namespace {

// Every money line of the ledger in the held frame: a row with a single
// category, one part of a split row under the part's category, or a row with
// no category at all, counted as "Uncategorised" income when money came in
// and expense when it went out (so an imported month without categories still
// shows its money). A row that has parts counts through them alone, so a
// category left on a split row cannot count its amount twice. Mirror legs
// never appear: a transfer counts once, through its canonical leg, and only
// when that leg was given a category; an uncategorised transfer only moves
// money between the household's own accounts and stays out.
// A window is a plain date range the date index serves; with none, reports
// read most of the table, so one sequential pass (NOT INDEXED) beats walking
// an index and fetching each row from it.
std::string _lines_cte(const DateWindow& window) {
  std::string dates;
  if (_bound(window.start)) dates += " AND t.date >= :start";
  if (_bound(window.end)) dates += " AND t.date <= :end";
  const char* scan = dates.empty() ? "transactions t NOT INDEXED" : "transactions t";
  return std::string(R"sql(
WITH lines AS (
  SELECT date, status, category_id, COALESCE(name, 'Uncategorised') AS name,
         COALESCE(kind, CASE WHEN value > 0 THEN 'income' ELSE 'expense' END) AS kind, value
  FROM (
    SELECT t.date AS date, t.status AS status, c.id AS category_id, )sql" +
                     std::string(CATEGORY_LABEL_SQL) + R"sql( AS name, c.kind AS kind,
           CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE t.amount_pence END AS value
    FROM )sql") +
         scan + R"sql(
    JOIN accounts a ON a.id = t.account_id
    LEFT JOIN categories c ON c.id = t.category_id
    WHERE (t.transfer_id IS NULL OR (t.transfer_id = t.id AND c.id IS NOT NULL))
      AND NOT EXISTS (SELECT 1 FROM tx_splits s WHERE s.transaction_id = t.id))sql" +
         dates + R"sql()
  UNION ALL
  SELECT t.date, t.status, c.id, )sql" +
         CATEGORY_LABEL_SQL + R"sql(, c.kind,
         CASE WHEN a.is_liability = 1 THEN -s.amount_pence ELSE s.amount_pence END
  FROM tx_splits s
  JOIN transactions t ON t.id = s.transaction_id
  JOIN accounts a ON a.id = t.account_id
  JOIN categories c ON c.id = s.category_id
  WHERE (t.transfer_id IS NULL OR t.transfer_id = t.id))sql" +
         dates + R"sql(
)
)sql";
}

void _bind_window(SQLite::Statement& st, const DateWindow& window) {
  if (const auto start = _bound(window.start)) st.bind(":start", *start);
  if (const auto end = _bound(window.end)) st.bind(":end", *end);
}

// Spending per expense category id over the window, normal rows only.
std::map<std::int64_t, Pence> _spending_by_category(Db& db, const DateWindow& window) {
  SQLite::Statement st(db, _lines_cte(window) + R"sql(
    SELECT category_id, SUM(CASE WHEN status = 'normal' THEN value ELSE 0 END) AS total
    FROM lines WHERE kind = 'expense' AND category_id IS NOT NULL GROUP BY category_id)sql");
  _bind_window(st, window);
  std::map<std::int64_t, Pence> result;
  while (st.executeStep()) {
    result[st.getColumn("category_id").getInt64()] = neg_pence(st.getColumn("total").getInt64());
  }
  return result;
}

// The shared name of the current row of a listing, made once per id.
class NameCache {
 public:
  NameCache(SQLite::Statement& st, const char* id_column, const char* name_column)
      : st_(st), id_(st.getColumnIndex(id_column)), name_(st.getColumnIndex(name_column)) {}

  SharedName name_of_row() {
    const SQLite::Column id = st_.getColumn(id_);
    if (id.isNull()) return {};
    const auto [it, added] = names_.try_emplace(id.getInt64());
    if (added) {
      const SQLite::Column name = st_.getColumn(name_);
      if (!name.isNull()) it->second = SharedName(name.getString());
    }
    return it->second;
  }

 private:
  SQLite::Statement& st_;
  int id_;
  int name_;
  std::unordered_map<std::int64_t, SharedName> names_;
};

}  // namespace

std::optional<std::string> _bound(const std::optional<std::string>& bound) {
  if (!bound || bound->empty()) return std::nullopt;
  return bound;
}

IncomeExpense income_vs_expense(Db& db, const DateWindow& window) {
  SQLite::Statement st(db, _lines_cte(window) + R"sql(
    SELECT COALESCE(SUM(CASE WHEN kind = 'income' AND status = 'normal' THEN value END), 0) AS income,
           COALESCE(SUM(CASE WHEN kind = 'expense' AND status = 'normal' THEN value END), 0) AS expense
    FROM lines)sql");
  _bind_window(st, window);
  st.executeStep();
  IncomeExpense result;
  result.income = st.getColumn("income").getInt64();
  result.expense = neg_pence(st.getColumn("expense").getInt64());
  result.net = sub_pence(result.income, result.expense);
  return result;
}

std::vector<MonthIncomeExpense> monthly_income_expense(Db& db, const DateWindow& window) {
  SQLite::Statement st(db, _lines_cte(window) + R"sql(
    SELECT substr(date, 1, 7) AS month,
           COALESCE(SUM(CASE WHEN kind = 'income' AND status = 'normal' THEN value END), 0) AS income,
           COALESCE(SUM(CASE WHEN kind = 'expense' AND status = 'normal' THEN value END), 0) AS expense
    FROM lines GROUP BY month ORDER BY month)sql");
  _bind_window(st, window);
  std::vector<MonthIncomeExpense> result;
  while (st.executeStep()) {
    MonthIncomeExpense row;
    row.month = st.getColumn("month").getString();
    row.income = st.getColumn("income").getInt64();
    row.expense = neg_pence(st.getColumn("expense").getInt64());
    row.net = sub_pence(row.income, row.expense);
    result.push_back(std::move(row));
  }
  return result;
}

std::vector<CategoryAmount> category_breakdown(Db& db, std::string_view kind, const DateWindow& window) {
  if (kind != "income" && kind != "expense") return {};
  // Grouped by label: a sub-category is its own line, apart from a top-level
  // category of the same name. A category whose rows are all void still
  // appears, with 0.
  SQLite::Statement st(db, _lines_cte(window) + R"sql(
    SELECT name, SUM(CASE WHEN status = 'normal' THEN value ELSE 0 END) AS total
    FROM lines WHERE kind = :kind GROUP BY name)sql");
  _bind_window(st, window);
  st.bind(":kind", std::string(kind));
  const bool negate = kind == "expense";
  std::vector<CategoryAmount> result;
  while (st.executeStep()) {
    const Pence total = st.getColumn("total").getInt64();
    result.push_back({st.getColumn("name").getString(), negate ? neg_pence(total) : total});
  }
  std::stable_sort(result.begin(), result.end(), [](const CategoryAmount& a, const CategoryAmount& b) {
    if (a.amount_pence != b.amount_pence) return a.amount_pence > b.amount_pence;
    return a.name < b.name;
  });
  return result;
}

std::vector<NetWorthPoint> net_worth_series(Db& db, const DateWindow& window) {
  // One pass: the held opening balances of every account, then a running sum
  // of each date's held-frame movement. The same figure as summing each
  // account up to each date, without a query per account per date.
  Pence running = db.execAndGet(
                        "SELECT COALESCE(SUM(CASE WHEN is_liability = 1 THEN -opening_balance_pence "
                        "ELSE opening_balance_pence END), 0) FROM accounts")
                      .getInt64();
  const auto start = _bound(window.start);
  const auto end = _bound(window.end);
  if (start) {
    // Everything before the window is where its first point starts from.
    SQLite::Statement before(db, R"sql(
      SELECT COALESCE(SUM(CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE t.amount_pence END), 0)
      FROM transactions t JOIN accounts a ON a.id = t.account_id
      WHERE t.status = 'normal' AND t.date < :start)sql");
    before.bind(":start", *start);
    before.executeStep();
    running = add_pence(running, before.getColumn(0).getInt64());
  }
  std::string dates;
  if (start) dates += " AND t.date >= :start";
  if (end) dates += " AND t.date <= :end";
  SQLite::Statement st(db, std::string(R"sql(
    SELECT t.date AS date,
           SUM(CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE t.amount_pence END) AS movement
    FROM )sql") + (dates.empty() ? "transactions t NOT INDEXED" : "transactions t") +
                               R"sql( JOIN accounts a ON a.id = t.account_id
    WHERE t.status = 'normal')sql" +
                               dates + " GROUP BY t.date ORDER BY t.date");
  if (start) st.bind(":start", *start);
  if (end) st.bind(":end", *end);
  std::vector<NetWorthPoint> result;
  while (st.executeStep()) {
    running = add_pence(running, st.getColumn("movement").getInt64());
    result.push_back({st.getColumn("date").getString(), running});
  }
  return result;
}

std::vector<BudgetActual> budget_vs_actual(Db& db, std::string_view period, const DateWindow& window) {
  const std::string key(period);
  SQLite::Statement limits(db, R"sql(
    SELECT id, name, month_limit, year_limit FROM (
      SELECT c.id AS id, c.name AS name,
             (SELECT b.limit_pence FROM budgets b
               WHERE b.category_id = c.id AND b.is_annual = 0 AND b.period = :period) AS month_limit,
             (SELECT b.limit_pence FROM budgets b
               WHERE b.category_id = c.id AND b.is_annual = 1 AND b.period = substr(:period, 1, 4)) AS year_limit
      FROM categories c WHERE c.kind = 'expense')
    WHERE month_limit IS NOT NULL OR year_limit IS NOT NULL
    ORDER BY name COLLATE NOCASE, id)sql");
  limits.bind(":period", key);
  std::vector<BudgetActual> result;
  while (limits.executeStep()) {
    BudgetActual row;
    row.category_id = limits.getColumn("id").getInt64();
    row.name = limits.getColumn("name").getString();
    const auto month_limit = opt_int(limits.getColumn("month_limit"));
    // An annual limit spreads evenly; the remainder of the division is dropped.
    row.limit_pence = month_limit ? *month_limit : limits.getColumn("year_limit").getInt64() / 12;
    result.push_back(std::move(row));
  }
  if (result.empty()) return result;

  DateWindow month = window;
  if (!_bound(month.start)) month.start = key + "-01";
  // A text bound: "-31" sorts after the last day of every month.
  if (!_bound(month.end)) month.end = key + "-31";
  const auto spending = _spending_by_category(db, month);
  for (auto& row : result) {
    const auto found = spending.find(row.category_id);
    row.actual_pence = found == spending.end() ? 0 : found->second;
    row.delta_pence = sub_pence(row.limit_pence, row.actual_pence);
  }
  std::stable_sort(result.begin(), result.end(), [](const BudgetActual& a, const BudgetActual& b) {
    return a.delta_pence < b.delta_pence;
  });
  return result;
}

std::vector<SearchResult> search(Db& db, std::string_view text, int limit) {
  const std::string needle = detail::trim(text);
  if (needle.empty()) return {};
  // The user's % and _ stay wildcards; the text is still only ever a bound value.
  SQLite::Statement st(db, std::string(R"sql(
    SELECT t.id AS id, t.date AS date,
           CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE t.amount_pence END AS amount_pence, COALESCE(t.memo, '') AS memo,
           COALESCE(p.name, '') AS payee, COALESCE()sql") +
                               CATEGORY_LABEL_SQL +
                               R"sql(, '') AS category, a.name AS account
    FROM transactions t
    JOIN accounts a ON a.id = t.account_id
    LEFT JOIN payees p ON p.id = t.payee_id
    LEFT JOIN categories c ON c.id = t.category_id
    WHERE t.status = 'normal'
      AND (COALESCE(t.memo, '') LIKE :pattern OR COALESCE(p.name, '') LIKE :pattern
           OR COALESCE(c.name, '') LIKE :pattern)
    ORDER BY t.date DESC, t.id DESC
    LIMIT :limit)sql");
  st.bind(":pattern", "%" + needle + "%");
  st.bind(":limit", std::max(limit, 0));
  std::vector<SearchResult> result;
  while (st.executeStep()) {
    SearchResult row;
    row.id = st.getColumn("id").getInt64();
    row.date = st.getColumn("date").getString();
    row.amount_pence = st.getColumn("amount_pence").getInt64();
    row.memo = st.getColumn("memo").getString();
    row.payee = st.getColumn("payee").getString();
    row.category = st.getColumn("category").getString();
    row.account = st.getColumn("account").getString();
    result.push_back(std::move(row));
  }
  return result;
}

std::vector<ReportTransaction> transactions(Db& db, const TransactionFilter& filter) {
  std::vector<ReportTransaction> result;
  for_each_transaction(db, filter, [&](ReportTransaction&& row) { result.push_back(std::move(row)); });
  return result;
}

std::string _filter_terms(const TransactionFilter& filter, std::string_view prefix) {
  const std::string p(prefix);
  std::string where = "1";
  if (!filter.include_void) where += " AND " + p + "status <> 'void'";
  if (_bound(filter.start)) where += " AND " + p + "date >= :start";
  if (_bound(filter.end)) where += " AND " + p + "date <= :end";
  if (filter.account_id) where += " AND " + p + "account_id = :account";
  if (filter.category_id) where += " AND " + p + "category_id = :category";
  return where;
}

void _bind_filter(SQLite::Statement& st, const TransactionFilter& filter) {
  if (_bound(filter.start)) st.bind(":start", *filter.start);
  if (_bound(filter.end)) st.bind(":end", *filter.end);
  if (filter.account_id) st.bind(":account", *filter.account_id);
  if (filter.category_id) st.bind(":category", *filter.category_id);
}

void for_each_transaction(Db& db, const TransactionFilter& filter,
                          const std::function<void(ReportTransaction&&)>& each) {
  SQLite::Statement st(db, std::string(R"sql(
    SELECT t.id AS id, t.date AS date,
           CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE t.amount_pence END AS amount_pence, t.memo AS memo,
           t.account_id AS account_id, t.payee_id AS payee_id, t.category_id AS category_id,
           a.name AS account_name, p.name AS payee_name, )sql") +
                               CATEGORY_LABEL_SQL + R"sql( AS category_name,
           t.transfer_id IS NOT NULL AS is_transfer
    FROM transactions t
    LEFT JOIN accounts a ON a.id = t.account_id
    LEFT JOIN payees p ON p.id = t.payee_id
    LEFT JOIN categories c ON c.id = t.category_id
    WHERE )sql" + _filter_terms(filter, "t.") +
                               " ORDER BY t.date DESC, t.id DESC");
  _bind_filter(st, filter);
  // One shared copy of each name, looked up by the row's id; a missing id or
  // a name that no longer resolves stays absent.
  NameCache accounts(st, "account_id", "account_name");
  NameCache payees(st, "payee_id", "payee_name");
  NameCache categories(st, "category_id", "category_name");
  // Looked up once: by name on every row, the lookups are a good part of the time.
  const int id = st.getColumnIndex("id");
  const int date = st.getColumnIndex("date");
  const int amount = st.getColumnIndex("amount_pence");
  const int memo = st.getColumnIndex("memo");
  const int payee_id = st.getColumnIndex("payee_id");
  const int is_transfer = st.getColumnIndex("is_transfer");
  while (st.executeStep()) {
    ReportTransaction row;
    row.id = st.getColumn(id).getInt64();
    row.date = st.getColumn(date).getString();
    row.amount_pence = st.getColumn(amount).getInt64();
    row.memo = opt_text(st.getColumn(memo));
    row.payee_id = opt_int(st.getColumn(payee_id));
    row.account_name = accounts.name_of_row();
    row.payee_name = payees.name_of_row();
    row.category_name = categories.name_of_row();
    row.is_transfer = st.getColumn(is_transfer).getInt() != 0;
    each(std::move(row));
  }
}

std::string tax_year_start(int year) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-04-06", year);
  return text;
}

std::string tax_year_end(int year) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-04-05", year + 1);
  return text;
}

int tax_year_of(std::string_view day) {
  const auto parsed = dates::parse_iso(day);
  if (!parsed) throw Error("date must be YYYY-MM-DD, got " + quoted(day));
  const bool from_sixth_april = parsed->month > 4 || (parsed->month == 4 && parsed->day >= 6);
  return from_sixth_april ? parsed->year : parsed->year - 1;
}

TaxYearSummary tax_year_summary(Db& db, std::optional<int> tax_year,
                                const std::optional<std::string>& today) {
  const int year = tax_year ? *tax_year : tax_year_of(today ? *today : clock::today());
  const IncomeExpense totals = income_vs_expense(db, {tax_year_start(year), tax_year_end(year)});
  return {totals.income, totals.expense, totals.net, year};
}

}  // namespace hb::ledger::reports
