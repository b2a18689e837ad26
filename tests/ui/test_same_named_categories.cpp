// A sub-category named like a top-level category ("Household › Fuel" beside
// "Fuel"): every drop-down shows it under its parent, and every dialog that
// picks one keeps to the one picked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledger/budgets.h"
#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/payees.h"
#include "support/fixture_ledger.h"
#include "ui/dialogs/transaction_submit.h"
#include "ui/screens/budgets.h"
#include "ui/screens/categories.h"
#include "ui/screens/payees.h"

namespace hb::ui {
namespace {

const std::string HOME_FUEL = "Household \u203A Fuel";

// Each test starts from a fresh fixture ledger. It holds its own top-level Fuel plus a second Fuel
// created under Household.
struct SameNames : ::testing::Test {
  test::FixtureLedger l;
  clock::Pinned day{"2026-03-31"};
  std::int64_t fuel = l.id_of("categories", "Fuel");
  // Members are initialised in declaration order, so l exists before id_of and create_category use
  // it.
  std::int64_t home_fuel = ledger::create_category(*l, "Fuel", "expense", {.parent_id = l.household});
};

TEST_F(SameNames, DropDownsShowTheSubCategoryUnderItsParent) {
  const auto choices = category_choices(*l, std::string("expense"));
  // In the expense list the parent comes immediately before its sub-category.
  const auto at = std::find(choices.begin(), choices.end(), "Household");
  ASSERT_NE(at, choices.end());
  EXPECT_EQ(*(at + 1), HOME_FUEL);
  // Plain "Fuel" appears only once, for the top-level category; the other is listed by its full
  // label.
  EXPECT_EQ(std::count(choices.begin(), choices.end(), "Fuel"), 1);
  const auto tx_choices = tx_form::_categories(*l);
  EXPECT_NE(std::find(tx_choices.begin(), tx_choices.end(), HOME_FUEL), tx_choices.end());
  EXPECT_EQ(tx_form::_name_for_category(*l, home_fuel), HOME_FUEL);
  // Name-to-id lookup is a round trip: the full label resolves to the sub-category and plain
  // "Fuel" to the top-level one.
  EXPECT_EQ(tx_form::_category_id_for(*l, HOME_FUEL), home_fuel);
  EXPECT_EQ(tx_form::_category_id_for(*l, "Fuel"), fuel);
}

TEST_F(SameNames, EditingABudgetOnTheSubCategoryKeepsItThere) {
  // Both Fuels get a budget for the same month, so editing mine must leave the top-level 9000
  // alone.
  const auto mine = ledger::set_budget(*l, home_fuel, "2026-03", 5000);
  (void)ledger::set_budget(*l, fuel, "2026-03", 9000);
  const gui::Values form = {{budget_keys::CATEGORY, HOME_FUEL},
                            {budget_keys::ANNUAL, false},
                            {budget_keys::PERIOD, std::string("2026-03")},
                            {budget_keys::LIMIT, std::string("60")}};
  // A limit typed as "60" pounds is stored as 6000 pence.
  EXPECT_EQ(submit_budget_form(form, *l, mine),
            SubmitResult::ok(HOME_FUEL + ": £60.00 — budget for 2026-03."));
  const auto budgets = ledger::list_budgets(*l, {.period = std::string("2026-03")});
  ASSERT_EQ(budgets.size(), 2u);
  for (const auto& b : budgets) {
    EXPECT_EQ(b.limit_pence, b.category_id == fuel ? 9000 : 6000) << b.category_id;
    EXPECT_EQ(b.category, b.category_id == fuel ? "Fuel" : HOME_FUEL);
  }
}

TEST_F(SameNames, APayeeKeepsTheSubCategoryAsItsDefault) {
  const auto garage = ledger::create_payee(*l, "Garage", {.category_id = home_fuel});
  const gui::Values form = {{payee_keys::NAME, std::string("Garage Ltd")},
                            {payee_keys::SUPPLIER, true},
                            {payee_keys::INCOME, false},
                            {payee_keys::CATEGORY, HOME_FUEL}};
  EXPECT_TRUE(submit_payee_form(form, *l, garage).is_ok());
  // The payee's default category still resolves to the sub-category rather than the top-level
  // Fuel.
  EXPECT_EQ(ledger::get_payee(*l, garage)->category_id, home_fuel);
}

TEST_F(SameNames, OneFuelMergesIntoTheOther) {
  // The sub-category is merged into the top-level Fuel: home_fuel is removed and fuel remains.
  EXPECT_EQ(submit_merge_categories({{category_keys::MERGE_TARGET, std::string("Fuel")}}, *l, home_fuel),
            SubmitResult::ok("Merged " + HOME_FUEL + " into Fuel — nothing else moved."));
  EXPECT_FALSE(ledger::get_category(*l, home_fuel));
  EXPECT_TRUE(ledger::get_category(*l, fuel));
}

TEST_F(SameNames, UnderFilesBeneathTheTopLevelCategoryOfThatName) {
  // An income sub-category named like an expense top-level one.
  (void)ledger::create_category(*l, "Household", "income", {.parent_id = l.salary});
  const gui::Values form = {{category_keys::NAME, std::string("Bulbs")},
                            {category_keys::KIND, std::string("Expense")},
                            {category_keys::PARENT, std::string("Household")}};
  EXPECT_EQ(submit_category_form(form, *l), SubmitResult::ok("Added Bulbs."));
  const auto bulbs = ledger::get_category_id_by_label(*l, "Household \u203A Bulbs");
  ASSERT_TRUE(bulbs);
  // The expense category lands under the expense top-level Household, not under the income
  // sub-category of the same name.
  EXPECT_EQ(ledger::get_category(*l, *bulbs)->parent_id, l.household);
  EXPECT_EQ(ledger::get_category(*l, *bulbs)->kind, "expense");
}

}  // namespace
}  // namespace hb::ui
