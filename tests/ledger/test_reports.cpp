// Report queries: income and expense by category kind, the held frame on
// liability accounts, split parts, budgets by category id, net worth, search,
// the transaction list and the UK tax year.
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/payees.h"
#include "ledger/reports.h"
#include "support/reports_fixture.h"

namespace hb::ledger::reports {
namespace {

using test::ReportsLedger;
using Reports = ReportsLedger;

// With no rows, income, expense and net are all zero.
TEST_F(Reports, IncomeAndExpenseFollowTheCategoryKindNotTheSign) {
  EXPECT_EQ(income_vs_expense(db), (IncomeExpense{0, 0, 0}));

  add(current, "2026-03-01", 300000, "Salary");
  add(current, "2026-03-02", -2000, "Salary");  // a clawback lowers income
  add(current, "2026-03-03", -5000, "Groceries");
  add(current, "2026-03-04", 1000, "Groceries");  // a refund lowers spending
  void_transaction(db, add(current, "2026-03-05", -9999, "Groceries"));
  add(current, "2026-03-06", -700);   // uncategorised money out: expense
  add(current, "2026-03-07", 21500);  // uncategorised money in: income

  // Income is 300000 - 2000 + 21500 = 319500. Expense is 5000 - 1000 + 700 = 4700. Net is 319500 -
  // 4700 = 314800, and the voided row is left out.
  EXPECT_EQ(income_vs_expense(db), (IncomeExpense{319500, 4700, 314800}));
  // A one-day window holds only the 5000 Groceries spend.
  EXPECT_EQ(income_vs_expense(db, {"2026-03-03", "2026-03-03"}), (IncomeExpense{0, 5000, -5000}));
  // An open end runs from 03-04 on. Expense is the 1000 refund set against the 700 out, which
  // gives -300. Income is 21500, so net is 21800.
  EXPECT_EQ(income_vs_expense(db, {"2026-03-04", std::nullopt}), (IncomeExpense{21500, -300, 21800}));
  // Empty strings act as no bounds and give the totals for all dates.
  EXPECT_EQ(income_vs_expense(db, {"", ""}), (IncomeExpense{319500, 4700, 314800}));
  // Each on an "Uncategorised" line of its own side; a card spend is money out too.
  add(card, "2026-03-08", 300);
  // Lines are sorted by amount, largest first.
  EXPECT_EQ(category_breakdown(db, "income"),
            (std::vector<CategoryAmount>{{"Salary", 298000}, {"Uncategorised", 21500}}));
  // Uncategorised spending is 700 from the current account plus the 300 card spend, 1000 in all.
  EXPECT_EQ(category_breakdown(db, "expense"),
            (std::vector<CategoryAmount>{{"Groceries", 4000}, {"Uncategorised", 1000}}));
}

TEST_F(Reports, TransferCountsOnlyThroughACategorisedSourceLegAndOnce) {
  make_transfer(db, current, savings, "2026-03-10", 40000);
  make_transfer(db, current, card, "2026-03-11", 25000);  // paying the card
  // Moving money between your own accounts, including paying the card, is neither income nor
  // expense.
  EXPECT_EQ(income_vs_expense(db), (IncomeExpense{0, 0, 0}));
  // Uncategorised transfers create no month row.
  EXPECT_TRUE(monthly_income_expense(db).empty());

  make_transfer(db, current, mortgage, "2026-03-12", 40000, {.category_id = category("Rent / mortgage")});
  // The categorised transfer counts once, as a 40000 expense; its other leg adds nothing.
  EXPECT_EQ(income_vs_expense(db), (IncomeExpense{0, 40000, -40000}));
  EXPECT_EQ(category_breakdown(db), (std::vector<CategoryAmount>{{"Rent / mortgage", 40000}}));
}

TEST_F(Reports, CreditCardSpendingReadsAsSpendingInEveryReport) {
  add(card, "2026-03-02", 5000, "Groceries");     // purchase: debt up
  add(card, "2026-03-05", -1000, "Groceries");    // refund: debt down
  add(card, "2026-03-07", 999, "Subscriptions");  // subscription
  add_split(card, "2026-03-08", 3000, {{"Groceries", 2000}, {"Household", 1000}});
  add(current, "2026-03-09", -2500, "Groceries");
  make_transfer(db, current, card, "2026-03-20", 3000);  // paying it off is not spending
  budget("Groceries", "2026-03", 10000);
  budget("Subscriptions", "2026-03", 500);

  // Expense is 5000 - 1000 + 999 + 3000 on the card plus 2500 from the current account, 10499 in
  // all. The 3000 payment to the card is left out.
  EXPECT_EQ(income_vs_expense(db), (IncomeExpense{0, 10499, -10499}));
  EXPECT_EQ(monthly_income_expense(db), (std::vector<MonthIncomeExpense>{{"2026-03", 0, 10499, -10499}}));
  // Groceries is 5000 - 1000 + 2000 + 2500 = 8500. Ties on amount would be ordered by name.
  EXPECT_EQ(category_breakdown(db),
            (std::vector<CategoryAmount>{{"Groceries", 8500}, {"Household", 1000}, {"Subscriptions", 999}}));
  // The delta is budget less actual, with overspends first: 500 - 999 = -499, then 10000 - 8500 =
  // 1500.
  EXPECT_EQ(budget_vs_actual(db, "2026-03"),
            (std::vector<BudgetActual>{{category("Subscriptions"), "Subscriptions", 500, 999, -499},
                                       {category("Groceries"), "Groceries", 10000, 8500, 1500}}));
  // March 2026 falls in the 2025 tax year.
  const TaxYearSummary tax = tax_year_summary(db, 2025);
  EXPECT_EQ(tax.expense, 10499);
  EXPECT_EQ(tax.net, -10499);
}

TEST_F(Reports, SplitPartsCountUnderTheirOwnCategoriesAndKinds) {
  const auto shop = add_split(current, "2026-04-10", -3000, {{"Groceries", -2000}, {"Household", -1000}});
  add_split(current, "2026-04-11", 5000, {{"Other income", 6000}, {"Bank charges", -1000}});

  const auto spending = category_breakdown(db, "expense");
  // Expense is 2000 + 1000 from the first split plus the -1000 Bank charges part of the income
  // split. Bank charges and Household tie at 1000 and are ordered by name.
  EXPECT_EQ(spending,
            (std::vector<CategoryAmount>{{"Groceries", 2000}, {"Bank charges", 1000}, {"Household", 1000}}));
  EXPECT_EQ(category_breakdown(db, "income"), (std::vector<CategoryAmount>{{"Other income", 6000}}));
  // Income is the 6000 part alone and expense is the 4000 above, so net is 2000.
  EXPECT_EQ(income_vs_expense(db), (IncomeExpense{6000, 4000, 2000}));
  // A month's expense is the sum of its category breakdown.
  Pence breakdown_total = 0;
  for (const auto& line : spending) breakdown_total += line.amount_pence;
  // All the rows fall in April, so month 0's expense must equal the breakdown total.
  EXPECT_EQ(monthly_income_expense(db).at(0).expense, breakdown_total);

  // A category left on a split row must not count its amount a second time.
  SQLite::Statement tag(db, "UPDATE transactions SET category_id = ? WHERE id = ?");
  tag.bind(1, category("Groceries"));
  tag.bind(2, shop);
  tag.exec();
  EXPECT_EQ(income_vs_expense(db), (IncomeExpense{6000, 4000, 2000}));
  EXPECT_EQ(category_breakdown(db).at(0), (CategoryAmount{"Groceries", 2000}));

  void_transaction(db, shop);
  // Once shop is voided, Groceries and Household stay listed at 0 because they still have a void
  // row.
  EXPECT_EQ(category_breakdown(db),
            (std::vector<CategoryAmount>{{"Bank charges", 1000}, {"Groceries", 0}, {"Household", 0}}));
}

TEST_F(Reports, BreakdownListsVoidOnlyCategoriesAndRefusesOtherKinds) {
  add(current, "2026-03-01", -5000, "Eating out");
  add(current, "2026-03-02", 1000, "Eating out");
  void_transaction(db, add(current, "2026-03-03", -800, "Pets"));
  add(current, "2026-03-04", 100000, "Salary");

  // Eating out is 5000 - 1000 = 4000. Pets has only a void row, so it shows 0 rather than being
  // dropped.
  EXPECT_EQ(category_breakdown(db), (std::vector<CategoryAmount>{{"Eating out", 4000}, {"Pets", 0}}));
  EXPECT_EQ(category_breakdown(db, "income"), (std::vector<CategoryAmount>{{"Salary", 100000}}));
  // In this window Eating out holds only the 1000 refund, -1000, which sorts below Pets at 0.
  EXPECT_EQ(category_breakdown(db, "expense", {"2026-03-02", "2026-03-03"}),
            (std::vector<CategoryAmount>{{"Pets", 0}, {"Eating out", -1000}}));
  // Only the income and expense kinds give a breakdown; any other kind gives an empty list.
  EXPECT_TRUE(category_breakdown(db, "transfer").empty());
}

TEST_F(Reports, MonthsAppearInOrderWhenTheyHaveAnyRow) {
  add(current, "2026-03-15", -2000, "Fuel");
  add(current, "2026-01-31", 100000, "Salary");
  void_transaction(db, add(current, "2026-02-14", -300, "Gifts & charity"));
  add(current, "2026-04-01", -50);                           // uncategorised: still money out
  make_transfer(db, current, savings, "2026-05-01", 40000);  // between own accounts: no month

  // February has only a void row, yet it appears with zeros. The May transfer makes no month.
  EXPECT_EQ(monthly_income_expense(db), (std::vector<MonthIncomeExpense>{{"2026-01", 100000, 0, 100000},
                                                                         {"2026-02", 0, 0, 0},
                                                                         {"2026-03", 0, 2000, -2000},
                                                                         {"2026-04", 0, 50, -50}}));
  // From February on there are three months: February, March and April.
  EXPECT_EQ(monthly_income_expense(db, {"2026-02-01", std::nullopt}).size(), 3u);
}

TEST_F(Reports, NetWorthAddsHeldOpeningBalancesAndOnlyNormalRows) {
  db.exec("UPDATE accounts SET opening_balance_pence = 10000 WHERE name = 'Current Account'");
  db.exec("UPDATE accounts SET opening_balance_pence = 50000 WHERE name = 'Credit Card'");
  // Opening balances alone create no point in the series; points come only from dates that have
  // rows.
  EXPECT_TRUE(net_worth_series(db).empty());

  const auto old = create_account(db, "Old Savings", {.kind = "savings"});
  archive_account(db, old);
  add(current, "2026-01-05", 2000);
  add(card, "2026-01-05", 3000);  // spending on the card: net worth down
  add(savings, "2026-01-10", 500);
  add(old, "2026-01-15", 700);  // archived accounts still count
  void_transaction(db, add(current, "2026-01-20", -100));

  // The first point is current's 10000 + 2000 less the card's 50000 + 3000 owed, which is -41000.
  // Then +500 gives -40500 and +700 gives -39800. The void row on 01-20 makes no point.
  EXPECT_EQ(
      net_worth_series(db),
      (std::vector<NetWorthPoint>{{"2026-01-05", -41000}, {"2026-01-10", -40500}, {"2026-01-15", -39800}}));
}

// The series must equal its definition: for each date, every account's opening
// balance plus its normal rows up to that date, in the held frame.
TEST_F(Reports, NetWorthMatchesThePerAccountPerDateDefinition) {
  // Gives each account a different opening balance, with liabilities set apart, so a wrong sign or
  // a missed account shows up in the total.
  db.exec("UPDATE accounts SET opening_balance_pence = id * 1000 + is_liability * 7000");
  const std::vector<std::int64_t> accounts{current, savings, card, mortgage, account("Cash ISA")};
  // A fixed seed makes the random ledger the same on every run.
  std::mt19937 random(42);
  for (int i = 0; i < 150; ++i) {
    const std::size_t from = random() % accounts.size();
    // Dates fall between 2026-01-10 and 2026-03-19, so many rows share a date.
    const auto date = "2026-0" + std::to_string(1 + random() % 3) + "-1" + std::to_string(random() % 10);
    // Amounts range from -10000 to 9999 pence.
    const Pence amount = static_cast<Pence>(random() % 20000) - 10000;
    // Every seventh step is a transfer. Its amount is kept positive: -amount when negative, amount
    // + 1 otherwise, so it is never zero.
    if (i % 7 == 0) {
      // The offset is between 1 and size - 1, so the target account is never the source account.
      const std::size_t to = (from + 1 + random() % (accounts.size() - 1)) % accounts.size();
      make_transfer(db, accounts[from], accounts[to], date, amount < 0 ? -amount : amount + 1);
    } else if (amount != 0) {
      const auto id = add(accounts[from], date, amount);
      // Every fifth plain row is voided, which checks that void rows are left out.
      if (i % 5 == 0) void_transaction(db, id);
    }
  }

  std::vector<NetWorthPoint> expected;
  // The reference series has one point for each date that has a normal row.
  SQLite::Statement dates(db, "SELECT DISTINCT date FROM transactions WHERE status = 'normal' ORDER BY date");
  while (dates.executeStep()) {
    const std::string date = dates.getColumn(0).getString();
    Pence total = 0;
    SQLite::Statement each(db, "SELECT id, is_liability, opening_balance_pence FROM accounts");
    while (each.executeStep()) {
      SQLite::Statement sum(db,
                            "SELECT COALESCE(SUM(amount_pence), 0) FROM transactions "
                            "WHERE account_id = ? AND status = 'normal' AND date <= ?");
      sum.bind(1, each.getColumn(0).getInt64());
      sum.bind(2, date);
      sum.executeStep();
      const Pence held = each.getColumn(2).getInt64() + sum.getColumn(0).getInt64();
      // A liability's held balance is debt, so it lowers net worth.
      total += each.getColumn(1).getInt() == 1 ? -held : held;
    }
    expected.push_back({date, total});
  }
  // Makes sure the random ledger produced enough dates for the comparison to mean something.
  ASSERT_GT(expected.size(), 10u);
  EXPECT_EQ(net_worth_series(db), expected);
}

TEST_F(Reports, BudgetTakesMonthOverAnnualAndActualsByCategoryId) {
  const auto fuel = category("Fuel");
  const auto car_fuel = create_category(db, "Fuel", "expense", {.parent_id = category("Transport")});
  // 100000 / 12 gives 8333 a month.
  budget("Groceries", "2026", 100000, true);  // 8333 a month
  budget(fuel, "2026", 120000, true);
  budget(fuel, "2026-02", 15000);  // the month overrides the year
  budget(car_fuel, "2026-02", 5000);
  budget("Salary", "2026-02", 9999);     // an income category is never budgeted
  budget("Household", "2026-03", 4000);  // another month

  add(current, "2026-01-31", -100, "Groceries");
  add(current, "2026-02-28", -9000, "Groceries");
  add(current, "2026-03-01", -500, "Groceries");
  // category("Fuel") finds the top-level Fuel, so add by name would not reach car_fuel; the row
  // below is inserted with car_fuel's id instead.
  add(current, "2026-02-10", -4000, "Fuel");  // the first Fuel: the top-level one
  SQLite::Statement sub(
      db, "INSERT INTO transactions (account_id, date, amount_pence, category_id) VALUES (?, ?, ?, ?)");
  sub.bind(1, current);
  sub.bind(2, "2026-02-11");
  sub.bind(3, -6000);
  sub.bind(4, car_fuel);
  sub.exec();

  // The deltas are 5000 - 6000 = -1000, 8333 - 9000 = -667 and 15000 - 4000 = 11000, listed in
  // ascending order. Salary's budget is left out.
  EXPECT_EQ(budget_vs_actual(db, "2026-02"),
            (std::vector<BudgetActual>{{car_fuel, "Fuel", 5000, 6000, -1000},
                                       {category("Groceries"), "Groceries", 8333, 9000, -667},
                                       {fuel, "Fuel", 15000, 4000, 11000}}));
  // A window given explicitly replaces the month's.
  EXPECT_EQ(budget_vs_actual(db, "2026-02", {"2026-01-01", "2026-02-27"}).at(1).actual_pence, 100);
  // A month with no budget gives an empty list.
  EXPECT_TRUE(budget_vs_actual(db, "2025-02").empty());
  // Equal deltas keep the name order, whatever the ids.
  budget("Pets", "2026-05", 3000);
  budget("Utilities", "2026-05", 3000);
  std::vector<std::string> may;
  for (const auto& line : budget_vs_actual(db, "2026-05")) may.push_back(line.name);
  // Pets and Utilities each have a delta of 3000 and are ordered by name. Then come Groceries at
  // 8333 and Fuel's annual 120000 / 12 = 10000.
  EXPECT_EQ(may, (std::vector<std::string>{"Pets", "Utilities", "Groceries", "Fuel"}));
}

TEST_F(Reports, SearchMatchesMemoPayeeAndOwnCategoryWithLikeWildcards) {
  const auto acme = create_payee(db, "Acme Ltd");
  const auto tesco = add(current, "2026-01-01", -5000, "Groceries", "Tesco 50");
  const auto ref = add(current, "2026-01-02", -100, "", "ref 5a");
  add(current, "2026-01-03", -200, "", "x5");
  const auto paid = add_transaction(db, current, "2026-01-04", -300, {.payee_id = acme});
  void_transaction(db, add(current, "2026-01-05", -400, "", "Tesco void"));
  add_split(current, "2026-01-06", -600, {{"Groceries", -600}});

  // A query of only spaces finds nothing rather than matching every row.
  EXPECT_TRUE(search(db, "   ").empty());
  // The query is trimmed and matched regardless of case, and the void "Tesco void" row is left
  // out.
  const auto trimmed = search(db, "  tesco ");
  ASSERT_EQ(trimmed.size(), 1u);
  EXPECT_EQ(trimmed[0].id, tesco);
  EXPECT_EQ(trimmed[0].category, "Groceries");
  // A missing payee comes back as an empty string here, unlike the transaction list below.
  EXPECT_EQ(trimmed[0].payee, "");
  EXPECT_EQ(trimmed[0].account, "Current Account");

  // In LIKE, _ matches exactly one character, so "Tesco 50" and "ref 5a" match but "x5" does not.
  const auto wildcard = search(db, "5_");
  ASSERT_EQ(wildcard.size(), 2u);
  EXPECT_EQ(wildcard[0].id, ref);  // newest first
  EXPECT_EQ(wildcard[1].id, tesco);

  const auto by_payee = search(db, "ACME");
  ASSERT_EQ(by_payee.size(), 1u);
  EXPECT_EQ(by_payee[0].id, paid);
  EXPECT_EQ(by_payee[0].payee, "Acme Ltd");
  EXPECT_EQ(by_payee[0].memo, "");

  // Split parts' categories are not searched.
  ASSERT_EQ(search(db, "grocer").size(), 1u);
  // The limit of 1 keeps the newest match, the payee row on 01-04. The newer split row on 01-06
  // has nothing that matches "e".
  EXPECT_EQ(search(db, "e", 1).size(), 1u);
  EXPECT_EQ(search(db, "e", 1)[0].id, paid);
}

TEST_F(Reports, TransactionListFiltersAndOrdersNewestFirst) {
  const auto a = add(current, "2026-01-01", -100, "Groceries", "milk");
  const auto b = add(savings, "2026-01-02", 200);
  const auto pair = make_transfer(db, current, savings, "2026-01-03", 300, {.memo_from = "to savings"});
  const auto d = add(current, "2026-01-04", -50, "Groceries");
  void_transaction(db, d);

  auto ids = [](const std::vector<ReportTransaction>& rows) {
    std::vector<std::int64_t> out;
    for (const auto& row : rows) out.push_back(row.id);
    return out;
  };
  const auto all = transactions(db);
  // The void row is left out by default. Both transfer legs share a date, and the mirror leg comes
  // first.
  EXPECT_EQ(ids(all), (std::vector<std::int64_t>{pair.mirror_id, pair.canonical_id, b, a}));
  EXPECT_TRUE(all[0].is_transfer);
  EXPECT_FALSE(all[2].is_transfer);
  // memo_from sets the memo on the source leg, which is the canonical row here.
  EXPECT_EQ(all[1].memo, "to savings");
  EXPECT_EQ(all[3].category_name, "Groceries");
  EXPECT_EQ(all[3].account_name, "Current Account");
  // A missing payee is nullopt here, not an empty string.
  EXPECT_FALSE(all[3].payee_name.has_value());

  // With void rows included, d on 01-04 is the newest.
  EXPECT_EQ(ids(transactions(db, {.include_void = true})).front(), d);
  EXPECT_EQ(ids(transactions(db, {.account_id = current})),
            (std::vector<std::int64_t>{pair.canonical_id, a}));
  EXPECT_EQ(ids(transactions(db, {.category_id = category("Groceries"), .include_void = true})),
            (std::vector<std::int64_t>{d, a}));
  EXPECT_EQ(ids(transactions(db, {.start = "2026-01-02", .end = "2026-01-02"})),
            (std::vector<std::int64_t>{b}));
  // An empty bound is no bound, not one no date can meet.
  EXPECT_EQ(transactions(db, {.start = "", .end = ""}).size(), 4u);
}

TEST(TaxYear, RunsFromTheSixthOfAprilToTheFifth) {
  // The 2025 tax year runs from 2025-04-06 to 2026-04-05.
  EXPECT_EQ(tax_year_start(2025), "2025-04-06");
  EXPECT_EQ(tax_year_end(2025), "2026-04-05");
  const struct {
    const char* day;
    int year;
  } cases[] = {{"2026-04-05", 2025}, {"2026-04-06", 2026}, {"2026-01-01", 2025},
               {"2026-12-31", 2026}, {"2026-03-31", 2025}, {"2026-05-01", 2026}};
  for (const auto& c : cases) EXPECT_EQ(tax_year_of(c.day), c.year) << c.day;
  // A date without zero padding is rejected with Error.
  EXPECT_THROW((void)tax_year_of("2026-4-6"), Error);
}

TEST_F(Reports, TaxYearSummaryCoversItsBoundaryDaysOnly) {
  add(current, "2025-04-05", -100, "Groceries");
  add(current, "2025-04-06", -200, "Groceries");
  add(current, "2026-04-05", -400, "Groceries");
  add(current, "2026-04-06", -800, "Groceries");
  add(current, "2026-04-06", 5000, "Salary");

  const auto y2025 = tax_year_summary(db, 2025);
  EXPECT_EQ(y2025.tax_year, 2025);
  // Only the rows on 2025-04-06 and 2026-04-05 are in the year: 200 + 400 = 600.
  EXPECT_EQ(y2025.expense, 600);
  // With no year given, the date picks the tax year that contains it.
  EXPECT_EQ(tax_year_summary(db, std::nullopt, "2026-04-05").expense, 600);
  const auto y2026 = tax_year_summary(db, std::nullopt, "2026-04-06");
  EXPECT_EQ(y2026.tax_year, 2026);
  EXPECT_EQ(y2026.income, 5000);
  EXPECT_EQ(y2026.expense, 800);
  // The 2026-04-06 rows belong to 2026: 5000 - 800 = 4200.
  EXPECT_EQ(y2026.net, 4200);

  // Fixes the clock's date so that a call with no year or date uses this day's tax year.
  clock::Pinned pinned("2026-04-06");
  EXPECT_EQ(tax_year_summary(db).tax_year, 2026);
}

}  // namespace
}  // namespace hb::ledger::reports
