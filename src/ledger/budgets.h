#pragma once
// Spending limits per expense category: one calendar month ("YYYY-MM") or a
// whole year ("YYYY") spread evenly over its months. A month limit overrides
// the annual one for that month.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"

namespace hb::ledger {

struct Budget {
  std::int64_t id = 0;
  std::int64_t category_id = 0;
  std::string period = {};
  Pence limit_pence = 0;
  bool is_annual = false;
};

// A budget as listed, with its category's name and kind (absent when the
// category no longer exists).
struct BudgetRow : Budget {
  std::optional<std::string> category = std::nullopt;
  std::optional<std::string> kind = std::nullopt;
};

// The limit that applies to one category in one month.
struct MonthBudget {
  std::int64_t category_id = 0;
  std::string name = {};
  Pence limit_pence = 0;
  bool is_annual = false;  // the figure is the monthly share of an annual limit
};

struct MonthChoicesOptions {
  std::optional<std::string> today = std::nullopt;  // "YYYY-MM-DD"; the clock's today when absent
  int back = 12;
  int forward = 3;
};

struct YearChoicesOptions {
  std::optional<std::string> today = std::nullopt;
  int back = 5;
  int forward = 2;
};

struct SetBudgetOptions {
  bool is_annual = false;
  std::optional<std::int64_t> replace_id = std::nullopt;  // the budget being edited
};

struct ListBudgetsOptions {
  std::optional<std::string> period = std::nullopt;
};

// Period keys of a "YYYY-MM-DD" date, today when absent.
[[nodiscard]] std::string month_key(const std::optional<std::string>& when = std::nullopt);
[[nodiscard]] std::string year_key(const std::optional<std::string>& when = std::nullopt);

[[nodiscard]] bool is_month_key(std::string_view text);
[[nodiscard]] bool is_year_key(std::string_view text);

// The budget dialog's period lists, oldest first.
[[nodiscard]] std::vector<std::string> month_choices(const MonthChoicesOptions& options = {});
[[nodiscard]] std::vector<std::string> year_choices(const YearChoicesOptions& options = {});

// The trimmed period when it is a month or year key (require_year: a year key).
[[nodiscard]] std::string require_period(std::string_view period);
[[nodiscard]] std::string require_year(std::string_view period);

[[nodiscard]] std::optional<Budget> get_budget(Db& db, std::int64_t budget_id);

// Sets the limit of a category for a period; returns the id of the budget
// that now holds it.
std::int64_t set_budget(Db& db, std::int64_t category_id, std::string_view period, Pence limit_pence,
                        const SetBudgetOptions& options = {});
// A true/false value is not a limit.
template <std::same_as<bool> T>
std::int64_t set_budget(Db& db, std::int64_t category_id, std::string_view period, T limit_pence,
                        const SetBudgetOptions& options = {}) = delete;

void remove_budget(Db& db, std::int64_t budget_id);

// By category name ignoring case (a missing category sorts as "~"), then period.
[[nodiscard]] std::vector<BudgetRow> list_budgets(Db& db, const ListBudgetsOptions& options = {});

// The month limit for the month key, else a twelfth of the year's annual
// limit (remainder dropped), else absent.
[[nodiscard]] std::optional<Pence> get_budget_for_month(Db& db, std::int64_t category_id,
                                                        std::string_view period);

// One entry per category with a limit applying to the month key: month
// budgets first, then annual ones for categories without a month budget.
[[nodiscard]] std::vector<MonthBudget> list_budgets_for_month(Db& db, std::string_view period);

}  // namespace hb::ledger
