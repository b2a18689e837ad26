/*
 * Tests budget storage and its period rules, each test on its own TempLedger. Period keys are
 * trimmed and checked before any write. Month and year keys, and the choice lists, come from a
 * given date or a pinned clock. Setting a budget inserts a row, overwrites the row already held
 * for the same category and period, or moves an edited row named by replace_id. A month's
 * effective limit prefers a month budget over the annual budget's one-twelfth share. Categories
 * such as Groceries already exist in a fresh ledger and are looked up by name through category_id.
 */
#include <gtest/gtest.h>

#include "ledger/budgets.h"
#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/quote.h"
#include "support/raw_rows.h"
#include "support/temp_ledger.h"

namespace hb::ledger {
namespace {

using test::category_id;
using test::error_of;
using test::scalar;

// A limit is pence; a true/false value must not slip through as 1 or 0.
template <typename Limit>
constexpr bool accepts_limit = requires(Db& db, Limit limit) {
  // Nothing here runs: the requires-expression only asks whether this call would compile with an
  // argument of type Limit, so the db, the literal id and the period are never used.
  set_budget(db, 1, "2026", limit);
};
static_assert(accepts_limit<Pence>);
static_assert(accepts_limit<int>);
// If set_budget ever accepted a bool argument, this assert fails the build rather than a test run.
static_assert(!accepts_limit<bool>);

// Counts rows with raw SQL rather than list_budgets, so a refused call can be shown to have
// written nothing at all.
std::int64_t count_budgets(Db& db) { return scalar(db, "SELECT COUNT(*) FROM budgets"); }

TEST(Budgets, PeriodKeysAreCheckedAndTrimmed) {
  const struct {
    const char* period;
    const char* stored;
  } accepted[] = {
      {"2026-09", "2026-09"}, {" 2026-09 ", "2026-09"}, {"2026", "2026"},
      {"\t2026\n", "2026"},   {"2026-01", "2026-01"},   {"2026-12", "2026-12"},
  };
  // Surrounding spaces, tabs and newlines are trimmed before the shape check, and 01 and 12 are
  // the month bounds that must still pass.
  for (const auto& c : accepted) EXPECT_EQ(require_period(c.period), c.stored) << c.period;
  // The refused inputs cover a word, an unpadded month, months 13 and 00 outside 01..12, a
  // two-digit year, an empty string, a full date, a slash separator and full-width digits. Each
  // message is built through hb::quoted, so the expected text quotes the input exactly as the
  // library does.
  for (const char* bad :
       {"monthly", "2026-9", "2026-13", "2026-00", "26", "", "2026-09-01", "2026/09", "２０２６"}) {
    EXPECT_EQ(error_of([&] { (void)require_period(bad); }),
              "period must be a month such as 2026-09 or a year such as 2026, got " + hb::quoted(bad))
        << bad;
  }
  // require_year trims like require_period but refuses a month key, so a caller that needs a year
  // cannot be handed '2026-09'.
  EXPECT_EQ(require_year(" 2026 "), "2026");
  EXPECT_EQ(error_of([&] { (void)require_year("2026-09"); }),
            "an annual budget needs a year such as 2026, got '2026-09'");
}

TEST(Budgets, KeysAndChoiceListsFollowTheCalendar) {
  EXPECT_EQ(month_key("2026-03-15"), "2026-03");
  EXPECT_EQ(year_key("2026-03-15"), "2026");
  // The date is checked as a real calendar day, not only by its shape: February 30 fits YYYY-MM-DD
  // but is refused.
  EXPECT_EQ(error_of([&] { (void)month_key("2026-02-30"); }), "date must be YYYY-MM-DD, got '2026-02-30'");

  // By default the list runs 12 months back and 3 forward from today's month. From 2025-03 to
  // 2026-06 that is 12 + 1 + 3 = 16 entries, with today's month at index 12.
  const auto months = month_choices({.today = "2026-03-15"});
  ASSERT_EQ(months.size(), 16u);
  EXPECT_EQ(months.front(), "2025-03");
  EXPECT_EQ(months[12], "2026-03");
  EXPECT_EQ(months.back(), "2026-06");
  // back and forward override the defaults, and one step back from 2026-01 crosses the year into
  // 2025-12.
  EXPECT_EQ(month_choices({.today = "2026-01-31", .back = 1, .forward = 1}),
            (std::vector<std::string>{"2025-12", "2026-01", "2026-02"}));
  // Year choices default to five years back and two forward, so around 2026 they run 2021..2028:
  // eight entries, with today's year at index 5.
  EXPECT_EQ(year_choices({.today = "2026-03-15"}),
            (std::vector<std::string>{"2021", "2022", "2023", "2024", "2025", "2026", "2027", "2028"}));

  // Once pinned is built, the forms that take no date read 2027-12-31 instead of the real date, so
  // these expectations hold on any day the tests run.
  clock::Pinned pinned("2027-12-31");
  EXPECT_EQ(month_key(), "2027-12");
  EXPECT_EQ(year_key(), "2027");
  EXPECT_EQ(month_choices()[12], "2027-12");
  // Three months forward from 2027-12 lands in the next year, at 2028-03, the last of the 16
  // default entries.
  EXPECT_EQ(month_choices().back(), "2028-03");
  EXPECT_EQ(year_choices()[5], "2027");
}

TEST(Budgets, SetRefusesBadInputBeforeWriting) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto groceries = category_id(db, "Groceries");
  const auto salary = category_id(db, "Salary");
  // existing is a live row passed as replace_id to every refused call below. A refusal that
  // deleted the replaced row before failing would therefore show in the checks after the loop.
  const auto existing = set_budget(db, groceries, "2026-03", 20000);

  // Each case trips a different check: an unknown id, an income category, a malformed period,
  // is_annual disagreeing with the period's shape in either direction, and a zero or negative
  // limit. The quoted periods in the messages show that trimming happens before the shape checks.
  const struct {
    std::int64_t category;
    const char* period;
    Pence limit;
    bool is_annual;
    std::string message;
  } refused[] = {
      {777, "2026-03", 100, false, "no category with id 777"},
      {salary, "2026-03", 100, false,
       "Salary is an income category \u2014 a budget limits spending, so it needs an expense category"},
      {groceries, "March", 100, false,
       "period must be a month such as 2026-09 or a year such as 2026, got 'March'"},
      {groceries, " 2026-03 ", 100, true, "an annual budget needs a year such as 2026, got '2026-03'"},
      {groceries, " 2026 ", 100, false, "a monthly budget needs a month such as 2026-09, got '2026'"},
      {groceries, "2026-04", 0, false, "a budget limit must be more than nothing"},
      {groceries, "2026", -5, true, "a budget limit must be more than nothing"},
  };
  for (const auto& c : refused) {
    // replace_id shows that a refusal deletes nothing either.
    EXPECT_EQ(error_of([&] {
                set_budget(db, c.category, c.period, c.limit,
                           {.is_annual = c.is_annual, .replace_id = existing});
              }),
              c.message)
        << c.period;
  }
  // Only the row set before the loop remains, still at 20000, so no refused call inserted,
  // replaced or deleted anything.
  EXPECT_EQ(count_budgets(db), 1);
  EXPECT_EQ(get_budget(db, existing)->limit_pence, 20000);
}

// Every budget as "category period limit" with "(annual)" marks, in list order.
std::vector<std::string> all_budgets(Db& db) {
  std::vector<std::string> out;
  for (const auto& r : list_budgets(db)) {
    // A row whose category has no name prints '?' in its place, so every budget still yields one
    // line.
    out.push_back(r.category.value_or("?") + " " + r.period + " " + std::to_string(r.limit_pence) +
                  (r.is_annual ? " (annual)" : ""));
  }
  return out;
}

TEST(Budgets, SettingAgainReplacesAndReplaceIdMovesTheLimit) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto groceries = category_id(db, "Groceries");
  const auto fuel = category_id(db, "Fuel");
  using Rows = std::vector<std::string>;

  const auto first = set_budget(db, groceries, " 2026-03 ", 20000);
  // Setting the same category and period again, where the first call's ' 2026-03 ' trims to the
  // same key, updates the one row and returns its id instead of adding a second row.
  EXPECT_EQ(set_budget(db, groceries, "2026-03", 25000), first);
  EXPECT_EQ(all_budgets(db), (Rows{"Groceries 2026-03 25000"}));

  // Month to year: the month row goes, an annual one takes its place.
  const auto annual = set_budget(db, groceries, "2026", 300000, {.is_annual = true, .replace_id = first});
  // The month row is gone and only the annual row remains; its stored period is the trimmed year.
  EXPECT_EQ(all_budgets(db), (Rows{"Groceries 2026 300000 (annual)"}));
  EXPECT_EQ(get_budget(db, annual)->period, "2026");

  // Onto a month that already has a limit: the edited row goes, the other is overwritten.
  const auto march = set_budget(db, groceries, "2026-03", 1000);
  const auto april = set_budget(db, groceries, "2026-04", 2000);
  // Moving march onto April, which already has a limit, deletes march and overwrites the April
  // row. The id returned is april's, not march's.
  EXPECT_EQ(set_budget(db, groceries, "2026-04", 3000, {.replace_id = march}), april);
  EXPECT_EQ(all_budgets(db), (Rows{"Groceries 2026 300000 (annual)", "Groceries 2026-04 3000"}));

  // To another category.
  const auto moved = set_budget(db, fuel, "2026-04", 4000, {.replace_id = april});
  // The moved row now belongs to Fuel, so it sorts ahead of Groceries by category name.
  EXPECT_EQ(all_budgets(db), (Rows{"Fuel 2026-04 4000", "Groceries 2026 300000 (annual)"}));

  // Editing a row in place keeps its id; a replace_id that is gone is no obstacle.
  EXPECT_EQ(set_budget(db, fuel, "2026-04", 4500, {.replace_id = moved}), moved);
  // 99999 names no row, so this call simply inserts a new Fuel May budget without error.
  set_budget(db, fuel, "2026-05", 100, {.replace_id = 99999});
  EXPECT_EQ(all_budgets(db),
            (Rows{"Fuel 2026-04 4500", "Fuel 2026-05 100", "Groceries 2026 300000 (annual)"}));
}

TEST(Budgets, MonthLimitWinsOverTheAnnualShare) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto groceries = category_id(db, "Groceries");
  const auto fuel = category_id(db, "Fuel");
  const auto pets = category_id(db, "Pets");
  // Groceries has an annual 120000 and also a March limit; Fuel has only an annual 100000; Pets
  // has only an April limit.
  set_budget(db, groceries, "2026", 120000, {.is_annual = true});
  set_budget(db, groceries, "2026-03", 15000);
  set_budget(db, fuel, "2026", 100000, {.is_annual = true});
  set_budget(db, pets, "2026-04", 7000);

  // Groceries March keeps its own 15000, and Groceries April falls back to 120000 / 12 = 10000.
  // Every 2026 month of Fuel gets 100000 / 12 = 8333.33, given in whole pence as 8333. A month
  // with no month limit and no annual budget for its year gives nullopt.
  const struct {
    std::int64_t category;
    const char* month;
    std::optional<Pence> limit;
  } cases[] = {
      {groceries, "2026-03", 15000},   {groceries, "2026-04", 10000},   {groceries, "2027-01", std::nullopt},
      {fuel, "2026-01", 8333},         {fuel, "2026-12", 8333},         {pets, "2026-04", 7000},
      {pets, "2026-05", std::nullopt}, {groceries, " 2026-03 ", 15000},
  };
  for (const auto& c : cases) EXPECT_EQ(get_budget_for_month(db, c.category, c.month), c.limit) << c.month;
  // A year key is refused where a month is needed, with the same monthly-budget message set_budget
  // gives.
  EXPECT_EQ(error_of([&] { (void)get_budget_for_month(db, groceries, "2026"); }),
            "a monthly budget needs a month such as 2026-09, got '2026'");

  const auto april = list_budgets_for_month(db, "2026-04");
  // April lists Pets from its month limit plus the Fuel and Groceries annual shares, three entries
  // in all.
  ASSERT_EQ(april.size(), 3u);
  // Month limits first, then the annual shares.
  EXPECT_EQ(april[0].name, "Pets");
  EXPECT_EQ(april[0].limit_pence, 7000);
  EXPECT_FALSE(april[0].is_annual);
  EXPECT_EQ(april[1].name, "Fuel");
  EXPECT_EQ(april[1].limit_pence, 8333);
  EXPECT_TRUE(april[1].is_annual);
  EXPECT_EQ(april[2].name, "Groceries");
  EXPECT_EQ(april[2].limit_pence, 10000);

  // In March, Groceries' own month limit takes the place of its annual share, so the list holds
  // two entries, not three.
  const auto march = list_budgets_for_month(db, "2026-03");
  ASSERT_EQ(march.size(), 2u);
  EXPECT_EQ(march[0].name, "Groceries");
  EXPECT_EQ(march[0].limit_pence, 15000);
  EXPECT_FALSE(march[0].is_annual);
  EXPECT_EQ(march[1].name, "Fuel");
  // December 2025 lies outside every budget's period, so nothing is listed.
  EXPECT_TRUE(list_budgets_for_month(db, "2025-12").empty());
}

TEST(Budgets, ListOrdersByCategoryThenPeriodWithMissingCategoriesLast) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto utilities = category_id(db, "Utilities");
  const auto bank = category_id(db, "Bank charges");
  const auto zoo = create_category(db, "zoo", "expense");
  set_budget(db, utilities, "2026-04", 100);
  set_budget(db, utilities, "2026", 1200, {.is_annual = true});
  set_budget(db, zoo, "2026-04", 300);
  set_budget(db, bank, "2026-04", 200);
  // An orphan budget, as an older or damaged file might hold.
  db.exec("PRAGMA foreign_keys = OFF");
  db.exec("INSERT INTO budgets (category_id, period, limit_pence) VALUES (9999, '2026-04', 50)");
  db.exec("PRAGMA foreign_keys = ON");

  const auto rows = list_budgets(db);
  std::vector<std::string> seen;
  for (const auto& r : rows) seen.push_back(r.category.value_or("(none)") + " " + r.period);
  // Within Utilities the year '2026' sorts before the month '2026-04', and the orphan comes last
  // with no category name.
  EXPECT_EQ(seen, (std::vector<std::string>{"Bank charges 2026-04", "Utilities 2026", "Utilities 2026-04",
                                            "zoo 2026-04", "(none) 2026-04"}));
  // kind is optional: it holds the category's kind when the category exists and is empty for the
  // orphan.
  EXPECT_EQ(rows[1].kind, "expense");
  EXPECT_TRUE(rows[1].is_annual);
  EXPECT_FALSE(rows.back().kind);

  // The period filter trims too. '2026' matches only the annual row, and '2026-04' matches all
  // four April rows, the orphan included.
  EXPECT_EQ(list_budgets(db, {.period = " 2026 "}).size(), 1u);
  EXPECT_EQ(list_budgets(db, {.period = "2026-04"}).size(), 4u);
  EXPECT_EQ(error_of([&] { (void)list_budgets(db, {.period = "soon"}); }),
            "period must be a month such as 2026-09 or a year such as 2026, got 'soon'");
}

TEST(Budgets, RemoveDeletesOneBudget) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto groceries = category_id(db, "Groceries");
  const auto keep = set_budget(db, groceries, "2026-03", 100);
  const auto drop = set_budget(db, groceries, "2026-04", 100);
  remove_budget(db, drop);
  EXPECT_FALSE(get_budget(db, drop));
  EXPECT_TRUE(get_budget(db, keep));
  // A second removal of the same id throws instead of passing silently, and the message names the
  // id.
  EXPECT_EQ(error_of([&] { remove_budget(db, drop); }), "no budget with id " + std::to_string(drop));
}

}  // namespace
}  // namespace hb::ledger
