// Cases that only read: balances, the register, listings and the reports.
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "cases.h"
#include "ledger/accounts.h"
#include "ledger/reports.h"
#include "ledger/transactions.h"

namespace hb::bench {

namespace reports = ledger::reports;
using ledger::Db;

// Builds one Env per size and caches it for the process. On first use it ensures the data exists,
// opens the ledger, reads the whole statement file into statement_text, and resolves the account
// ids and budget period that the cases use.
Env& env_for(const Size& size) {
  static std::map<std::string, std::unique_ptr<Env>> envs;
  auto& slot = envs[size.name];
  if (slot) return *slot;
  slot = std::make_unique<Env>();
  Env& env = *slot;
  env.size = size;
  env.data = ensure_data(size);
  env.db = ledger::connect(env.data.ledger, false);
  std::ifstream in(env.data.statement, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  env.statement_text = text.str();
  env.current_account =
      env.db->execAndGet("SELECT id FROM accounts WHERE name = 'Current Account'").getInt64();
  // Picks the account with the most transaction rows of any status. SQLite breaks ties however it
  // likes.
  env.largest_account =
      env.db
          ->execAndGet(
              "SELECT account_id FROM transactions GROUP BY account_id ORDER BY COUNT(*) DESC LIMIT 1")
          .getInt64();
  // Takes the year and month of the newest transaction; for example, 2024-03-17 gives "2024-03".
  env.budget_period = env.db->execAndGet("SELECT substr(MAX(date), 1, 7) FROM transactions").getString();
  env.scratch = scratch_dir(size.name);
  return env;
}

namespace {

// Every row that counts for income and expense, in the held frame: normal
// rows that are not a transfer's mirror leg, categorised rows and split
// parts each under their own category.
// The plain query for "every categorised money line in the held frame", with
// the dates a person would put in it: none for the whole ledger, or a
// window's own bounds :start and :end (which SQLite answers from the date index).
std::string held_rows(bool windowed = false) {
  // Returns a bare CTE named x, so callers prepend "WITH ". Amounts on liability accounts are
  // negated, so money spent from a card has the same sign as money spent from a current account.
  // The first arm needs a category. The split arm takes each split's own category. When windowed,
  // both arms get the same date bounds.
  const std::string dates = windowed ? " AND t.date >= :start AND t.date <= :end" : "";
  return R"(
  x AS (
    SELECT t.date, t.category_id AS cat,
           CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE t.amount_pence END AS v
    FROM transactions t JOIN accounts a ON a.id = t.account_id
    WHERE t.status = 'normal' AND t.category_id IS NOT NULL
      AND (t.transfer_id IS NULL OR t.transfer_id = t.id))" +
         dates + R"(
    UNION ALL
    SELECT t.date, s.category_id,
           CASE WHEN a.is_liability = 1 THEN -s.amount_pence ELSE s.amount_pence END
    FROM tx_splits s JOIN transactions t ON t.id = s.transaction_id JOIN accounts a ON a.id = t.account_id
    WHERE t.status = 'normal' AND (t.transfer_id IS NULL OR t.transfer_id = t.id))" +
         dates + R"()
)";
}

// Binds the two names that held_rows(true) puts into the query.
void bind_window(SQLite::Statement& q, const std::string& start, const std::string& end) {
  q.bind(":start", start);
  q.bind(":end", end);
}

// ---- balances ------------------------------------------------------------------

using BalanceList = std::vector<std::pair<std::int64_t, Pence>>;

// The LEFT JOIN plus COALESCE gives an account with no normal rows its opening balance alone.
// Archived accounts are left out.
BalanceList balances_floor(Db& db) {
  SQLite::Statement q(
      db,
      "SELECT a.id, a.opening_balance_pence + COALESCE(SUM(t.amount_pence), 0) FROM accounts a "
      "LEFT JOIN transactions t ON t.account_id = a.id AND t.status = 'normal' "
      "WHERE a.archived = 0 GROUP BY a.id");
  BalanceList out;
  while (q.executeStep()) out.emplace_back(q.getColumn(0).getInt64(), q.getColumn(1).getInt64());
  return out;
}

// `balance` is the stored sum; `held` is that sum negated for a liability, mirroring the core's
// held_pence.
struct HomeFloorRow {
  std::int64_t id;
  std::string name, kind;
  std::optional<std::string> group;
  bool liability;
  Pence balance, held;
};

// Assets come before liabilities, then rows sort by group, with no group sorting first as an empty
// string, then by name ignoring case. The check compares this order exactly.
std::vector<HomeFloorRow> home_floor(Db& db) {
  SQLite::Statement q(db,
                      "SELECT a.id, a.name, a.kind, a.group_name, a.is_liability, "
                      "a.opening_balance_pence + COALESCE(SUM(t.amount_pence), 0) AS balance FROM accounts a "
                      "LEFT JOIN transactions t ON t.account_id = a.id AND t.status = 'normal' "
                      "WHERE a.archived = 0 GROUP BY a.id "
                      "ORDER BY a.is_liability, COALESCE(a.group_name, ''), lower(a.name)");
  std::vector<HomeFloorRow> out;
  while (q.executeStep()) {
    const bool liability = q.getColumn(4).getInt() != 0;
    const Pence balance = q.getColumn(5).getInt64();
    out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                   ledger::opt_text(q.getColumn(3)), liability, balance, liability ? -balance : balance});
  }
  return out;
}

// Liability balances are summed as stored, not negated. COALESCE gives 0 when there are no
// accounts of a kind.
std::pair<Pence, Pence> totals_floor(Db& db) {
  SQLite::Statement q(
      db,
      "SELECT COALESCE(SUM(CASE WHEN is_liability = 0 THEN balance END), 0), "
      "COALESCE(SUM(CASE WHEN is_liability = 1 THEN balance END), 0) FROM ("
      "SELECT a.is_liability, a.opening_balance_pence + COALESCE(SUM(t.amount_pence), 0) AS balance "
      "FROM accounts a LEFT JOIN transactions t ON t.account_id = a.id AND t.status = 'normal' "
      "WHERE a.archived = 0 GROUP BY a.id)");
  q.executeStep();
  return {q.getColumn(0).getInt64(), q.getColumn(1).getInt64()};
}

// ---- the register and listings -----------------------------------------------------

struct RowFloor {
  std::int64_t id;
  std::string date;
  Pence amount;
  std::string status;
  bool cleared;
  std::optional<std::int64_t> transfer_id, payee_id, category_id;
  std::optional<std::string> memo, payee_name, category_name;
  // The account's balance after this row.
  Pence running;
};

// One query in date order, the running balance summed in the loop.
std::vector<RowFloor> register_floor(Db& db, std::int64_t account) {
  // Ties on date are broken by id, which is the order the running balance follows.
  SQLite::Statement q(
      db,
      "SELECT t.id, t.date, t.amount_pence, t.status, t.cleared, t.transfer_id, t.payee_id, "
      "t.category_id, t.memo, p.name, c.name, a.opening_balance_pence "
      "FROM transactions t JOIN accounts a ON a.id = t.account_id "
      "LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN categories c ON c.id = t.category_id "
      "WHERE t.account_id = ? ORDER BY t.date, t.id");
  q.bind(1, account);
  std::vector<RowFloor> out;
  Pence running = 0;
  bool first = true;
  while (q.executeStep()) {
    // The opening balance comes with every row, but it is taken from the first one only. An
    // account with no rows gives an empty vector.
    if (first) running = q.getColumn(11).getInt64();
    first = false;
    const Pence amount = q.getColumn(2).getInt64();
    std::string status = q.getColumn(3).getString();
    // Only normal rows move the balance; other rows carry it unchanged. For example, opening
    // 1,000, then +500 normal, then −200 void gives running balances of 1,500 and 1,500.
    if (status == "normal") running += amount;
    out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(), amount, std::move(status),
                   q.getColumn(4).getInt() != 0, ledger::opt_int(q.getColumn(5)),
                   ledger::opt_int(q.getColumn(6)), ledger::opt_int(q.getColumn(7)),
                   ledger::opt_text(q.getColumn(8)), ledger::opt_text(q.getColumn(9)),
                   ledger::opt_text(q.getColumn(10)), running});
  }
  return out;
}

struct ListedFloor {
  std::int64_t id;
  std::string date;
  Pence amount;
  std::optional<std::string> memo, account, payee, category;
};

// Newest first with the names joined in: recent_transactions (void rows
// included) and the transactions report (void rows left out).
std::vector<ListedFloor> listing_floor(Db& db, bool include_void, std::optional<int> limit) {
  // The names are LEFT JOINed, so a row whose account, payee or category is missing still lists,
  // with that name empty.
  std::string sql =
      "SELECT t.id, t.date, t.amount_pence, t.memo, a.name, p.name, c.name FROM transactions t "
      "LEFT JOIN accounts a ON a.id = t.account_id LEFT JOIN payees p ON p.id = t.payee_id "
      "LEFT JOIN categories c ON c.id = t.category_id ";
  if (!include_void) sql += "WHERE t.status <> 'void' ";
  sql += "ORDER BY t.date DESC, t.id DESC";
  // With no limit, every row is returned; ties on date are broken newest id first.
  if (limit) sql += " LIMIT " + std::to_string(*limit);
  SQLite::Statement q(db, sql);
  std::vector<ListedFloor> out;
  while (q.executeStep()) {
    out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getInt64(),
                   ledger::opt_text(q.getColumn(3)), ledger::opt_text(q.getColumn(4)),
                   ledger::opt_text(q.getColumn(5)), ledger::opt_text(q.getColumn(6))});
  }
  return out;
}

// ---- reports --------------------------------------------------------------------------

reports::IncomeExpense income_floor(Db& db) {
  // Expense is negated so it reads positive. For example, income rows totalling +2,000 and expense
  // rows totalling −700 give 2,000, 700 and a net of 1,300. Categories of any other kind count in
  // neither total.
  SQLite::Statement q(db, std::string("WITH ") + held_rows() +
                              "SELECT COALESCE(SUM(CASE WHEN c.kind = 'income' THEN x.v END), 0), "
                              "COALESCE(-SUM(CASE WHEN c.kind = 'expense' THEN x.v END), 0) "
                              "FROM x JOIN categories c ON c.id = x.cat");
  q.executeStep();
  const Pence income = q.getColumn(0).getInt64(), expense = q.getColumn(1).getInt64();
  return {income, expense, income - expense};
}

std::vector<reports::MonthIncomeExpense> monthly_floor(Db& db) {
  // Groups by the first seven characters of the date, so a month with no held rows does not
  // appear.
  SQLite::Statement q(db, std::string("WITH ") + held_rows() +
                              "SELECT substr(x.date, 1, 7) AS month, "
                              "COALESCE(SUM(CASE WHEN c.kind = 'income' THEN x.v END), 0), "
                              "COALESCE(-SUM(CASE WHEN c.kind = 'expense' THEN x.v END), 0) "
                              "FROM x JOIN categories c ON c.id = x.cat GROUP BY month ORDER BY month");
  std::vector<reports::MonthIncomeExpense> out;
  while (q.executeStep()) {
    const Pence income = q.getColumn(1).getInt64(), expense = q.getColumn(2).getInt64();
    out.push_back({q.getColumn(0).getString(), income, expense, income - expense});
  }
  return out;
}

std::vector<reports::CategoryAmount> breakdown_floor(Db& db) {
  // Only expense categories are included, largest first. Rows are grouped by name, so two
  // categories sharing a name merge into one.
  SQLite::Statement q(db, std::string("WITH ") + held_rows() +
                              "SELECT c.name, -SUM(x.v) AS amount FROM x JOIN categories c ON c.id = x.cat "
                              "WHERE c.kind = 'expense' GROUP BY c.name ORDER BY amount DESC");
  std::vector<reports::CategoryAmount> out;
  while (q.executeStep()) out.push_back({q.getColumn(0).getString(), q.getColumn(1).getInt64()});
  return out;
}

// The single window-function query net worth is measured against.
std::vector<reports::NetWorthPoint> net_worth_floor(Db& db) {
  // Sums each date's normal rows, with liabilities negated, runs a cumulative sum over the dates,
  // and adds every account's opening balance, archived ones included. For example, openings of
  // 10,000, then −300 on one day and +500 the next, give 9,700 and 10,200. Only dates with a
  // normal row produce a point.
  SQLite::Statement q(
      db,
      "WITH d AS (SELECT t.date, SUM(CASE WHEN a.is_liability = 1 THEN -t.amount_pence "
      "ELSE t.amount_pence END) AS delta FROM transactions t JOIN accounts a ON a.id = t.account_id "
      "WHERE t.status = 'normal' GROUP BY t.date) "
      "SELECT d.date, (SELECT COALESCE(SUM(CASE WHEN is_liability = 1 THEN -opening_balance_pence "
      "ELSE opening_balance_pence END), 0) FROM accounts) + SUM(d.delta) OVER (ORDER BY d.date) "
      "FROM d ORDER BY d.date");
  std::vector<reports::NetWorthPoint> out;
  while (q.executeStep()) out.push_back({q.getColumn(0).getString(), q.getColumn(1).getInt64()});
  return out;
}

std::vector<reports::BudgetActual> budget_floor(Db& db, const std::string& period) {
  // A monthly budget wins over the annual one, and an annual limit is split by integer division:
  // 12,000 gives 1,000 and 100 gives 8. Only expense categories with a budget of either kind
  // appear. Rows sort by remaining headroom, so the most overspent comes first.
  SQLite::Statement q(
      db, std::string("WITH ") + held_rows(/*windowed=*/true) +
              ", lim AS (SELECT c.id, c.name, COALESCE(m.limit_pence, y.limit_pence / 12) AS limit_pence "
              "FROM categories c "
              "LEFT JOIN budgets m ON m.category_id = c.id AND m.period = :period AND m.is_annual = 0 "
              "LEFT JOIN budgets y ON y.category_id = c.id AND y.period = substr(:period, 1, 4) AND "
              "y.is_annual = 1 "
              "WHERE c.kind = 'expense' AND (m.id IS NOT NULL OR y.id IS NOT NULL)), "
              "spent AS (SELECT x.cat, -SUM(x.v) AS actual FROM x GROUP BY x.cat) "
              "SELECT lim.id, lim.name, lim.limit_pence, COALESCE(spent.actual, 0) AS actual "
              "FROM lim LEFT JOIN spent ON spent.cat = lim.id "
              "ORDER BY lim.limit_pence - COALESCE(spent.actual, 0), lower(lim.name)");
  // The dates are text, so "-01" to "-31" covers any month of the period.
  bind_window(q, period + "-01", period + "-31");
  q.bind(":period", period);
  std::vector<reports::BudgetActual> out;
  while (q.executeStep()) {
    const Pence limit = q.getColumn(2).getInt64(), actual = q.getColumn(3).getInt64();
    out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(), limit, actual, limit - actual});
  }
  return out;
}

// Matched anywhere in memo, payee or category name; SQLite's LIKE ignores ASCII case.
constexpr const char* SEARCH_TEXT = "red lion";

std::vector<reports::SearchResult> search_floor(Db& db) {
  // Only normal rows are searched, with missing text read as empty, newest first and capped at
  // 200.
  SQLite::Statement q(
      db,
      "SELECT t.id, t.date, t.amount_pence, COALESCE(t.memo, ''), COALESCE(p.name, ''), "
      "COALESCE(c.name, ''), a.name FROM transactions t JOIN accounts a ON a.id = t.account_id "
      "LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN categories c ON c.id = t.category_id "
      "WHERE t.status = 'normal' AND (COALESCE(t.memo, '') LIKE :q OR COALESCE(p.name, '') LIKE :q "
      "OR COALESCE(c.name, '') LIKE :q) ORDER BY t.date DESC LIMIT 200");
  q.bind(":q", std::string("%") + SEARCH_TEXT + "%");
  std::vector<reports::SearchResult> out;
  while (q.executeStep()) {
    out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getInt64(),
                   q.getColumn(3).getString(), q.getColumn(4).getString(), q.getColumn(5).getString(),
                   q.getColumn(6).getString()});
  }
  return out;
}

// ---- agreement checks ------------------------------------------------------------------

template <typename A, typename B, typename Key>
std::string same(const std::string& what, const A& core, const B& floor, Key key) {
  // Sorts both key lists so order is ignored and duplicates still count. On a mismatch, the
  // message gives both record counts.
  auto a = core;
  auto b = floor;
  std::vector<decltype(key(*a.begin()))> ka, kb;
  for (const auto& x : a) ka.push_back(key(x));
  for (const auto& x : b) kb.push_back(key(x));
  std::sort(ka.begin(), ka.end());
  std::sort(kb.begin(), kb.end());
  if (ka == kb) return "";
  return what + ": the core gives " + std::to_string(ka.size()) + " records, the floor " +
         std::to_string(kb.size()) + (ka.size() == kb.size() ? " (with different figures)" : "");
}

// Any Case field not set here keeps its default.
Case make(std::string name, std::string target, std::optional<double> max_ratio,
          std::function<void(Env&)> run, std::function<void(Env&)> floor,
          std::function<std::string(Env&)> check) {
  Case c;
  c.name = std::move(name);
  c.target = std::move(target);
  c.max_ratio = max_ratio;
  c.run = std::move(run);
  c.floor = std::move(floor);
  c.check = std::move(check);
  return c;
}

}  // namespace

std::vector<Case> read_cases() {
  // `three` is only the target's wording; max_ratio 3.0 is the bound applied.
  const std::string three = "≤ 3× floor";
  std::vector<Case> cases;
  cases.push_back(make(
      "balance_map", three, 3.0, [](Env& e) { benchmark::DoNotOptimize(ledger::balance_map(*e.db)); },
      [](Env& e) { benchmark::DoNotOptimize(balances_floor(*e.db)); },
      [](Env& e) {
        // Copies the core's map into a BalanceList so `same` can compare it with the floor
        // regardless of order.
        const auto core = ledger::balance_map(*e.db);
        return same("balance_map", BalanceList(core.begin(), core.end()), balances_floor(*e.db),
                    [](const auto& p) { return p; });
      }));
  cases.push_back(make(
      "home_rows", three, 3.0, [](Env& e) { benchmark::DoNotOptimize(ledger::home_rows(*e.db)); },
      [](Env& e) { benchmark::DoNotOptimize(home_floor(*e.db)); },
      [](Env& e) {
        // Compares in order, so a different sort fails even when the figures match.
        std::vector<std::tuple<std::int64_t, Pence, Pence>> a, b;
        for (const auto& r : ledger::home_rows(*e.db)) a.emplace_back(r.id, r.balance_pence, r.held_pence);
        for (const auto& r : home_floor(*e.db)) b.emplace_back(r.id, r.balance, r.held);
        return a == b ? "" : std::string("home_rows: rows or order differ");
      }));
  cases.push_back(make(
      "totals", three, 3.0, [](Env& e) { benchmark::DoNotOptimize(ledger::totals(*e.db)); },
      [](Env& e) { benchmark::DoNotOptimize(totals_floor(*e.db)); },
      [](Env& e) {
        const auto t = ledger::totals(*e.db);
        const auto f = totals_floor(*e.db);
        // The core's owed total is compared with the floor's summed liability balances.
        return (t.assets == f.first && t.owed == f.second) ? "" : std::string("totals differ");
      }));
  cases.push_back(make(
      "account_register", three, 3.0,
      [](Env& e) { benchmark::DoNotOptimize(ledger::account_register(*e.db, e.largest_account)); },
      [](Env& e) { benchmark::DoNotOptimize(register_floor(*e.db, e.largest_account)); },
      [](Env& e) {
        // Compares ids and running balances in order, since a running balance depends on the row
        // order.
        std::vector<std::pair<std::int64_t, Pence>> a, b;
        for (const auto& r : ledger::account_register(*e.db, e.largest_account)) {
          a.emplace_back(r.id, r.running_balance_pence);
        }
        for (const auto& r : register_floor(*e.db, e.largest_account)) b.emplace_back(r.id, r.running);
        return a == b ? "" : std::string("account_register: rows or running balances differ");
      }));
  cases.push_back(make(
      "recent_transactions(200)", three, 3.0,
      [](Env& e) { benchmark::DoNotOptimize(ledger::recent_transactions(*e.db, 200)); },
      [](Env& e) { benchmark::DoNotOptimize(listing_floor(*e.db, true, 200)); },
      [](Env& e) {
        // Compares ids in order, with void rows included on both sides.
        std::vector<std::int64_t> a, b;
        for (const auto& r : ledger::recent_transactions(*e.db, 200)) a.push_back(r.id);
        for (const auto& r : listing_floor(*e.db, true, 200)) b.push_back(r.id);
        return a == b ? "" : std::string("recent_transactions: rows differ");
      }));
  cases.push_back(make(
      "income_vs_expense", three, 3.0,
      [](Env& e) { benchmark::DoNotOptimize(reports::income_vs_expense(*e.db)); },
      [](Env& e) { benchmark::DoNotOptimize(income_floor(*e.db)); },
      [](Env& e) {
        // Both sides are single results, compared whole.
        return reports::income_vs_expense(*e.db) == income_floor(*e.db)
                   ? ""
                   : std::string("income_vs_expense differs");
      }));
  cases.push_back(make(
      "monthly_income_expense", three, 3.0,
      [](Env& e) { benchmark::DoNotOptimize(reports::monthly_income_expense(*e.db)); },
      [](Env& e) { benchmark::DoNotOptimize(monthly_floor(*e.db)); },
      [](Env& e) {
        // Compared whole and in month order.
        return reports::monthly_income_expense(*e.db) == monthly_floor(*e.db)
                   ? ""
                   : std::string("monthly_income_expense differs");
      }));
  cases.push_back(make(
      "category_breakdown", three, 3.0,
      [](Env& e) { benchmark::DoNotOptimize(reports::category_breakdown(*e.db)); },
      [](Env& e) { benchmark::DoNotOptimize(breakdown_floor(*e.db)); },
      [](Env& e) {
        // Compared by name and amount, ignoring order.
        return same("category_breakdown", reports::category_breakdown(*e.db), breakdown_floor(*e.db),
                    [](const auto& r) { return std::make_pair(r.name, r.amount_pence); });
      }));
  cases.push_back(make(
      "net_worth_series", "≤ 3× one window query", 3.0,
      [](Env& e) { benchmark::DoNotOptimize(reports::net_worth_series(*e.db)); },
      [](Env& e) { benchmark::DoNotOptimize(net_worth_floor(*e.db)); },
      [](Env& e) {
        // Compared whole, in date order, point by point.
        return reports::net_worth_series(*e.db) == net_worth_floor(*e.db)
                   ? ""
                   : std::string("net_worth_series differs");
      }));
  cases.push_back(make(
      "budget_vs_actual", three, 3.0,
      [](Env& e) { benchmark::DoNotOptimize(reports::budget_vs_actual(*e.db, e.budget_period)); },
      [](Env& e) { benchmark::DoNotOptimize(budget_floor(*e.db, e.budget_period)); },
      [](Env& e) {
        // The key includes the delta, so the core's own subtraction is checked as well.
        return same("budget_vs_actual", reports::budget_vs_actual(*e.db, e.budget_period),
                    budget_floor(*e.db, e.budget_period), [](const auto& r) {
                      return std::make_tuple(r.category_id, r.limit_pence, r.actual_pence, r.delta_pence);
                    });
      }));
  cases.push_back(make(
      "search", three, 3.0, [](Env& e) { benchmark::DoNotOptimize(reports::search(*e.db, SEARCH_TEXT)); },
      [](Env& e) { benchmark::DoNotOptimize(search_floor(*e.db)); },
      [](Env& e) {
        // Rows of one date may come in either order, so compare dates and count.
        return same("search", reports::search(*e.db, SEARCH_TEXT), search_floor(*e.db),
                    [](const auto& r) { return r.date; });
      }));
  cases.push_back(make(
      "transactions", three, 3.0, [](Env& e) { benchmark::DoNotOptimize(reports::transactions(*e.db)); },
      [](Env& e) { benchmark::DoNotOptimize(listing_floor(*e.db, false, std::nullopt)); },
      [](Env& e) {
        // Compares ids in order, with void rows left out on both sides.
        std::vector<std::int64_t> a, b;
        for (const auto& r : reports::transactions(*e.db)) a.push_back(r.id);
        for (const auto& r : listing_floor(*e.db, false, std::nullopt)) b.push_back(r.id);
        return a == b ? "" : std::string("transactions: rows differ");
      }));
  return cases;
}

}  // namespace hb::bench
