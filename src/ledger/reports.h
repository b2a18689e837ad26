#pragma once
// The figures behind the Reports screen, computed live by SQL in integer pence.
//
// Every money figure is taken in the held frame: an asset row counts as stored,
// a liability row negated, so spending on a card reads as spending just as it
// does from a current account. Income and expense are decided by the kind of
// the category, never by the sign. Void rows add nothing, a transfer's mirror
// leg never counts, and a split row counts through its parts, each under its
// own category.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"

namespace hb::ledger::reports {

struct IncomeExpense {
  Pence income = 0;
  Pence expense = 0;  // spending shown positive
  Pence net = 0;      // income - expense
  bool operator==(const IncomeExpense&) const = default;
};

struct MonthIncomeExpense {
  std::string month;  // YYYY-MM
  Pence income = 0;
  Pence expense = 0;
  Pence net = 0;
  bool operator==(const MonthIncomeExpense&) const = default;
};

struct CategoryAmount {
  std::string name;
  Pence amount_pence = 0;
  bool operator==(const CategoryAmount&) const = default;
};

struct NetWorthPoint {
  std::string date;
  Pence amount_pence = 0;
  bool operator==(const NetWorthPoint&) const = default;
};

struct BudgetActual {
  std::int64_t category_id = 0;
  std::string name;
  Pence limit_pence = 0;
  Pence actual_pence = 0;
  Pence delta_pence = 0;  // limit - actual; negative when overspent
  bool operator==(const BudgetActual&) const = default;
};

struct SearchResult {
  std::int64_t id = 0;
  std::string date;
  Pence amount_pence = 0;  // money into (+) or out of (-) its own account, a card's or loan's too
  std::string memo;        // empty when none
  std::string payee;
  std::string category;
  std::string account;
  bool operator==(const SearchResult&) const = default;
};

// A name that many rows of a listing share (an account's, a payee's or a
// category's): one copy per distinct name, held by every row that names it,
// so a listing of a million rows carries each name once and each row a
// pointer's worth. Empty: absent.
class SharedName {
 public:
  SharedName() = default;
  explicit SharedName(std::string name) : name_(std::make_shared<const std::string>(std::move(name))) {}

  [[nodiscard]] bool has_value() const { return name_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  [[nodiscard]] const std::string& operator*() const { return *name_; }
  [[nodiscard]] const std::string* operator->() const { return name_.get(); }
  [[nodiscard]] std::string value_or(std::string_view fallback) const {
    return name_ ? *name_ : std::string(fallback);
  }
  [[nodiscard]] std::optional<std::string> to_optional() const {
    return name_ ? std::optional<std::string>(*name_) : std::nullopt;
  }

  friend bool operator==(const SharedName& a, const SharedName& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
  }
  friend bool operator==(const SharedName& a, std::string_view b) { return a && *a == b; }
  friend bool operator==(const SharedName& a, std::nullopt_t) { return !a; }

 private:
  std::shared_ptr<const std::string> name_;
};

struct ReportTransaction {
  std::int64_t id = 0;
  std::string date;
  // Money into (+) or out of (-) its own account: a card charge is money out,
  // so a list of several accounts reads one way.
  Pence amount_pence = 0;
  std::optional<std::string> memo = std::nullopt;
  std::optional<std::int64_t> payee_id = std::nullopt;
  SharedName account_name{};
  SharedName payee_name{};
  SharedName category_name{};
  bool is_transfer = false;
  bool operator==(const ReportTransaction&) const = default;
};

struct TaxYearSummary {
  Pence income = 0;
  Pence expense = 0;
  Pence net = 0;
  int tax_year = 0;
  bool operator==(const TaxYearSummary&) const = default;
};

// An inclusive date window; an absent or empty bound is no bound. Bounds are
// compared with the stored dates as text.
struct DateWindow {
  std::optional<std::string> start = std::nullopt;
  std::optional<std::string> end = std::nullopt;
};

struct TransactionFilter {
  std::optional<std::string> start = std::nullopt;
  std::optional<std::string> end = std::nullopt;
  std::optional<std::int64_t> account_id = std::nullopt;
  std::optional<std::int64_t> category_id = std::nullopt;  // the row's own category only
  bool include_void = false;                               // the audit view
};

inline constexpr int SEARCH_LIMIT = 200;

[[nodiscard]] IncomeExpense income_vs_expense(Db& db, const DateWindow& window = {});

// Ascending by month; a month appears when it has any categorised row, void ones included.
[[nodiscard]] std::vector<MonthIncomeExpense> monthly_income_expense(Db& db, const DateWindow& window = {});

// Per category name, largest first. Spending is positive for kind "expense";
// income is left as summed. Any other kind gives nothing.
[[nodiscard]] std::vector<CategoryAmount> category_breakdown(Db& db, std::string_view kind = "expense",
                                                             const DateWindow& window = {});

// Net worth in the held frame after each date that carries a normal row,
// ascending (archived accounts included). With a window, only its dates are
// listed, each still counting everything before it.
[[nodiscard]] std::vector<NetWorthPoint> net_worth_series(Db& db, const DateWindow& window = {});

// Budgeted expense categories for a month key, most overspent first. The
// window defaults to the month itself.
[[nodiscard]] std::vector<BudgetActual> budget_vs_actual(Db& db, std::string_view period,
                                                         const DateWindow& window = {});

// Normal rows whose memo, payee name or own category name contains the
// trimmed text (LIKE: ASCII case ignored, % and _ act as wildcards), newest first.
[[nodiscard]] std::vector<SearchResult> search(Db& db, std::string_view text, int limit = SEARCH_LIMIT);

// Every kind of row, newest first (then highest id).
[[nodiscard]] std::vector<ReportTransaction> transactions(Db& db, const TransactionFilter& filter = {});
// The same rows handed over to `each` one at a time, none kept: for a caller
// that writes them out as they come.
void for_each_transaction(Db& db, const TransactionFilter& filter,
                          const std::function<void(ReportTransaction&&)>& each);

// A date bound as a filter takes it: an empty one is no bound, not one no
// date can meet.
[[nodiscard]] std::optional<std::string> _bound(const std::optional<std::string>& bound);

// The WHERE terms over `transactions` (columns named with `prefix`, e.g.
// "t.") that the filter sets, and only those: a term left to a bound NULL
// keeps the planner from using an index for it. Its values are bound by
// _bind_filter under the names it uses.
[[nodiscard]] std::string _filter_terms(const TransactionFilter& filter, std::string_view prefix = "");
void _bind_filter(SQLite::Statement& st, const TransactionFilter& filter);

// "YYYY-04-06" of the year, and "YYYY-04-05" of the year after.
[[nodiscard]] std::string tax_year_start(int year);
[[nodiscard]] std::string tax_year_end(int year);
// The tax year a YYYY-MM-DD day falls in: its calendar year from 6 April on,
// else the year before. Throws Error for a text that is not a real day.
[[nodiscard]] int tax_year_of(std::string_view day);

// Totals of the given tax year, or of the current one (from today, or the clock).
[[nodiscard]] TaxYearSummary tax_year_summary(Db& db, std::optional<int> tax_year = std::nullopt,
                                              const std::optional<std::string>& today = std::nullopt);

}  // namespace hb::ledger::reports
