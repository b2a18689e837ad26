// The household and tax rows of the screens: Settings' people and rules
// tables, the person and account forms' saves, Home's ISA allowance and the
// transaction dialog's check before money goes into an ISA.
#include <gtest/gtest.h>

#include "gui/element.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/clock.h"
#include "ledger/household.h"
#include "ledger/transfers.h"
#include "support/household_fixture.h"
#include "support/qt_app.h"
#include "support/screenshot.h"
#include "ui/blocks.h"
#include "ui/dialogs/account_household.h"
#include "ui/dialogs/transaction.h"
#include "ui/home.h"
#include "ui/screens/accounts.h"
#include "ui/screens/settings.h"
#include "ui/screens/settings_tax.h"
#include "ui/theme.h"

namespace hb::ui {
namespace {

using Screens = test::HouseholdLedger;
using Cells = std::vector<std::vector<std::string>>;

TEST_F(Screens, SettingsListThePeopleAndEveryTaxYearsFiguresWithTheirStatus) {
  const gui::Layout pane = settings_pane(db);
  const auto people = gui::get(pane, PEOPLE_TABLE).table.rows;
  // Bob has no birth date, so his cell is empty. The last column is empty for every person in the
  // fixture.
  EXPECT_EQ(people, (Cells{{"Alice", "1980-05-01", "Basic rate", ""},
                           {"Bob", "", "Higher rate", ""},
                           {"Charlie", "2015-09-09", "Basic rate", ""}}));
  const auto rules = gui::get(pane, TAX_RULES_TABLE).table.rows;
  // A row is matched exactly anywhere in the table, so the order of the rules table is not tested.
  // Money is shown in pounds and rates as percentages, each with its status.
  const auto has = [&](const std::vector<std::string>& row) {
    return std::find(rules.begin(), rules.end(), row) != rules.end();
  };
  EXPECT_TRUE(has({"2025/26", "ISA allowance (all adult ISAs)", "£20,000.00", "law"}));
  EXPECT_TRUE(has({"2027/28", "Cash ISA limit under age 65", "£12,000.00", "announced, not yet law"}));
  EXPECT_TRUE(has({"2027/28", "Savings basic rate", "22%", "announced, not yet law"}));
  EXPECT_TRUE(has({"2026/27", "Personal Savings Allowance, higher rate", "£500.00", "law"}));
}

TEST_F(Screens, PicturesOfTheHouseholdRows) {
  (void)test::qt_app();
  // The household and tax rule sections are joined into one layout, so they appear in a single
  // picture.
  gui::Layout settings = household_section(db);
  for (auto& row : tax_rules_section()) settings.push_back(std::move(row));
  test::screenshot(gui::Window(std::move(settings), {.show = false}), "settings-household");
  gui::Layout person = person_form(db, bob);
  EXPECT_EQ(gui::get(person, person_keys::BAND).text, "Higher rate");
  test::screenshot(gui::Window(std::move(person), {.show = false}), "person-form");
  // With no account id (a new account), the ISA type starts at "Not an ISA".
  gui::Layout account = account_household_rows(db, std::nullopt);
  EXPECT_EQ(gui::get(account, account_household_keys::ISA_TYPE).text, "Not an ISA");
  test::screenshot(gui::Window(std::move(account), {.show = false}), "account-household-rows");
}

TEST_F(Screens, ThePersonFormSavesWhatItCanReadAndRefusesTheRest) {
  const auto form = [](const char* name, const char* born, const char* band, const char* income) {
    return gui::Values{{person_keys::NAME, std::string(name)},
                       {person_keys::BORN, std::string(born)},
                       {person_keys::BAND, std::string(band)},
                       {person_keys::OTHER_INCOME, std::string(income)}};
  };
  EXPECT_EQ(submit_person_form(form(" Dora ", "1950-01-31", "Additional rate", "£16,000"), db),
            SubmitResult::ok("Saved Dora."));
  const auto dora = ledger::find_person(db, "dora");
  ASSERT_TRUE(dora);
  EXPECT_EQ(dora->tax_band, "additional");
  EXPECT_EQ(dora->other_income_pence, 1600000);
  EXPECT_FALSE(submit_person_form(form("Eve", "31/01/1950", "Basic rate", ""), db).is_ok());
  EXPECT_FALSE(submit_person_form(form("alice", "", "Basic rate", ""), db).is_ok()) << "a name taken";
  EXPECT_EQ(submit_person_form(form("Eve", "", "Basic rate", "lots"), db).kind, "error");
  EXPECT_FALSE(ledger::find_person(db, "Eve"));
  // Passing Dora's id edits her row, so keeping her own name is no clash. The empty income box
  // clears the stored income to nullopt.
  EXPECT_TRUE(submit_person_form(form("Dora", "", "Basic rate", ""), db, dora->id).is_ok());
  EXPECT_EQ(ledger::get_person(db, dora->id)->other_income_pence, std::nullopt);
}

TEST_F(Screens, AnAccountAndItsHouseholdRowsAreSavedTogetherOrNotAtAll) {
  const auto form = [&](const char* name, bool liability, const char* isa) {
    return gui::Values{{account_keys::NAME, std::string(name)},
                       {account_keys::KIND, std::string("Savings")},
                       {account_keys::GROUP, std::string("(no group)")},
                       {account_keys::LIABILITY, liability},
                       {account_keys::OPENING, std::string()},
                       {holder_key(alice), true},
                       {holder_key(bob), true},
                       {account_household_keys::ISA_TYPE, std::string(isa)},
                       {account_household_keys::ISA_PERSON, std::string("Alice")},
                       {account_household_keys::ISA_FLEXIBLE, true}};
  };
  // A liability cannot be an ISA: the account is not added either.
  EXPECT_FALSE(submit_account_with_household(form("Odd loan", true, "Cash ISA"), db, std::nullopt).is_ok());
  EXPECT_FALSE(ledger::get_raw(db, "Odd loan"));

  ASSERT_TRUE(
      submit_account_with_household(form("Alice's ISA", false, "Cash ISA"), db, std::nullopt).is_ok());
  const auto id = ledger::get_raw(db, "Alice's ISA")->id;
  // The fields are the account id, the ISA type code, the flexible flag and the holder, Alice.
  EXPECT_EQ(ledger::isa_details(db, id), (ledger::IsaDetails{id, "cash", true, alice}));
  EXPECT_EQ(ledger::account_holders(db, id), (std::vector<std::int64_t>{alice, bob}));

  // Saving the same account as "Not an ISA" removes its ISA details.
  ASSERT_TRUE(submit_account_with_household(form("Alice's ISA", false, "Not an ISA"), db, id).is_ok());
  EXPECT_EQ(ledger::isa_details(db, id), std::nullopt);
  // The form carries the rows the dialog shows: one tick per person.
  const gui::Layout rows = account_household_rows(db, id);
  EXPECT_TRUE(gui::get(rows, holder_key(alice)).checked);
  EXPECT_FALSE(gui::get(rows, holder_key(charlie)).checked);
}

TEST_F(Screens, HomeShowsEachIsaHoldersAllowanceLeftThisTaxYear) {
  // 15 January 2026 falls in the 2025/26 tax year.
  clock::Pinned pinned("2026-01-15");
  EXPECT_EQ(gui::find_text(home::layout(db, std::nullopt, std::nullopt), "Alice"), nullptr) << "no ISA yet";
  const auto cash = isa("Alice Cash ISA", "cash", alice);
  const auto junior = isa("Charlie JISA", "junior", charlie);
  ledger::make_transfer(db, current, cash, "2025-05-01", 300000);
  ledger::make_transfer(db, current, junior, "2025-05-01", 950000);
  const gui::Layout home = home::layout(db, std::nullopt, std::nullopt);
  EXPECT_NE(gui::find_text(home, "ISA ALLOWANCE 2025/26 (TO 5 APRIL 2026)"), nullptr);
  // 300000 pence is £3,000 into Alice's cash ISA, and the £20,000 allowance less £3,000 leaves
  // £17,000.
  EXPECT_NE(gui::find_text(home, "£17,000.00 left"), nullptr);
  const gui::Element* child = gui::find_text(home, "Junior ISA -£500.00 left");
  ASSERT_NE(child, nullptr);
  // £9,500 went into the junior ISA, and the line shows £500 over, so the junior limit here is
  // £9,000. An overspent allowance takes the money-out colour.
  EXPECT_EQ(child->colour, P.money_out);
}

TEST_F(Screens, TheTransactionFormWarnsOfAnIsaPaymentPastTheAllowanceButNotOfInterest) {
  const auto cash = isa("Alice Cash ISA", "cash", alice);
  // £19,500 already paid in leaves £500 of the allowance for the same tax year as the 2025-06-01
  // date below.
  ledger::make_transfer(db, current, cash, "2025-05-01", 1950000);
  const auto values = [](const char* account, bool money_in, const char* amount, const char* category,
                         bool transfer, const char* to) {
    return gui::Values{{tx_keys::ACCOUNT, std::string(account)},
                       {tx_keys::INCOME, money_in},
                       {tx_keys::DATE, std::string("2025-06-01")},
                       {tx_keys::AMOUNT, std::string(amount)},
                       {tx_keys::CATEGORY, std::string(category)},
                       {tx_keys::IS_TRANSFER, transfer},
                       {tx_keys::TO, std::string(to)}};
  };
  EXPECT_EQ(
      tx_form::_isa_warnings(db, values("Current Account", false, "600", "", true, "Alice Cash ISA"), {})
          .size(),
      1u);
  EXPECT_TRUE(
      tx_form::_isa_warnings(db, values("Current Account", false, "500", "", true, "Alice Cash ISA"), {})
          .empty());
  // Money paid straight into the ISA is checked too, unless its category is Interest.
  EXPECT_EQ(tx_form::_isa_warnings(db, values("Alice Cash ISA", true, "600", "", false, ""), {}).size(), 1u);
  EXPECT_TRUE(
      tx_form::_isa_warnings(db, values("Alice Cash ISA", true, "600", "Interest", false, ""), {}).empty());
  // An amount that cannot be read as money gives no ISA warning.
  EXPECT_TRUE(
      tx_form::_isa_warnings(db, values("Alice Cash ISA", true, "not money", "", false, ""), {}).empty());
}

}  // namespace
}  // namespace hb::ui
