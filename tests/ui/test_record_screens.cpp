// The Accounts, Categories, Budgets and Payees screens: their submit functions
// through tables of cases (every refusal writes nothing), and the panes and
// ids functions as data.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/budgets.h"
#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/payees.h"
#include "ledger/transactions.h"
#include "support/fixture_ledger.h"
#include "ui/blocks.h"
#include "ui/screens/accounts.h"
#include "ui/screens/budgets.h"
#include "ui/screens/categories.h"
#include "ui/screens/payees.h"

namespace hb::ui {
namespace {

using Names = std::vector<std::string>;
using Cells = std::vector<std::string>;

// Tests the ledger's record screens by calling their submit, pane and ids functions directly
// against a seeded FixtureLedger. The ScreenTest fixture pins the clock to 2026-03-31, so a blank
// period resolves to 2026-03 or 2026. Each submit call is compared with a whole SubmitResult, so
// the message text is checked exactly as well as its kind. Refusal tables snapshot the database
// with ledger_text before the loop and compare once after it, so a write by any case fails the
// test. Panes come back as gui::Layout values and are read through table_rows, column, gui::get
// and gui::find_text.
const std::vector<Cells>& table_rows(const gui::Layout& layout, const char* key) {
  return gui::get(layout, key).table.rows;
}

// Takes cell index from each row of the table under key, in table order; row.at throws on a short
// row, which fails the test instead of reading past the row.
Names column(const gui::Layout& layout, const char* key, std::size_t index) {
  Names out;
  for (const auto& row : table_rows(layout, key)) out.push_back(row.at(index));
  return out;
}

// Each test gets its own FixtureLedger, used as *l or l-> for the database and through fields such
// as l.current for the seeded ids. It also gets a clock pinned to 2026-03-31, which the budget
// messages and help text below depend on.
struct ScreenTest : ::testing::Test {
  test::FixtureLedger l;
  clock::Pinned day{"2026-03-31"};

  // Every record the screens write, as one text, to see that a refusal wrote nothing.
  std::string ledger_text() {
    std::string text;
    // Each query folds one table into a single string with group_concat. ifnull turns NULL columns
    // into '' because || with NULL yields NULL in SQLite, and group_concat would then drop that
    // whole row from the snapshot. For transactions only id, payee and category are taken, the
    // columns that payee deletion and category merges rewrite.
    for (const char* query :
         {"SELECT group_concat(id || name || kind || ifnull(group_name, '') || is_liability || "
          "opening_balance_pence || archived, ';') FROM accounts",
          "SELECT group_concat(id || name || kind || ifnull(parent_id, ''), ';') FROM categories",
          "SELECT group_concat(id || category_id || period || limit_pence || is_annual, ';') FROM budgets",
          "SELECT group_concat(id || name || ifnull(category_id, '') || is_supplier || is_income_source, "
          "';') "
          "FROM payees",
          "SELECT group_concat(id || ifnull(payee_id, '') || ifnull(category_id, ''), ';') FROM "
          "transactions"}) {
      // Each table's text ends in a newline, so the result holds one line per table in the order
      // queried.
      text += l->execAndGet(query).getString() + "\n";
    }
    return text;
  }
};

// ---- Accounts ----------------------------------------------------------------------

gui::Values account_form(const char* name, const char* kind = "Current account",
                         const char* group = "(no group)", bool liability = false, const char* opening = "") {
  // The liability box is a bool and every other field is text, as the form would send it.
  return {{account_keys::NAME, std::string(name)},
          {account_keys::KIND, std::string(kind)},
          {account_keys::GROUP, std::string(group)},
          {account_keys::LIABILITY, liability},
          {account_keys::OPENING, std::string(opening)}};
}

// Cases cover a blank name after trimming and a kind label outside the list, whose message shows
// the label trimmed. They also cover an unreadable opening amount and a name that differs from
// Current Account only in case. Renaming l.current to another account's name in other case is
// refused too, as is editing an id that does not exist.
TEST_F(ScreenTest, AccountFormRefusalsWriteNothing) {
  const struct {
    gui::Values form;
    std::optional<std::int64_t> account_id;
    const char* message;
  } cases[] = {
      {account_form("   "), std::nullopt, "Give the account a name."},
      {account_form("Joint", " Chequing "), std::nullopt,
       "Pick the account type from the list — 'Chequing' is not one of them."},
      {account_form("Joint", "Current account", "", false, "abc"), std::nullopt,
       "'abc' is not an amount I can read — try 1250.00"},
      {account_form("current account"), std::nullopt, "an account named 'current account' already exists"},
      {account_form("SAVINGS ACCOUNT"), l.current, "an account named 'SAVINGS ACCOUNT' already exists"},
      {account_form("Gone"), 9999, "no account with id 9999"},
  };
  // The snapshot is taken once before all cases, so the comparison after the loop covers every
  // refusal together.
  const std::string before = ledger_text();
  for (const auto& c : cases) {
    // Streaming the message labels which case failed.
    EXPECT_EQ(submit_account_form(c.form, *l, c.account_id), SubmitResult::error(c.message)) << c.message;
  }
  EXPECT_EQ(ledger_text(), before);
}

TEST_F(ScreenTest, AccountFormAddsAndEdits) {
  // The name is trimmed before saving, and the kind label "Credit card" is stored as the code
  // "credit".
  EXPECT_EQ(submit_account_form(account_form("  Joint Card ", "Credit card", "Everyday", true), *l),
            SubmitResult::ok("Added Joint Card."));
  const auto added = ledger::get_raw(*l, "Joint Card");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->kind, "credit");
  EXPECT_EQ(added->group_name, "Everyday");
  EXPECT_TRUE(added->is_liability);
  EXPECT_EQ(added->opening_balance_pence, 0) << "a blank opening box on a new account";

  // A credit card is a liability only when ticked.
  EXPECT_EQ(submit_account_form(account_form("Spare card", "Credit card", ""), *l).kind, "ok");
  EXPECT_FALSE(ledger::get_raw(*l, "Spare card")->is_liability);
  EXPECT_EQ(ledger::get_raw(*l, "Spare card")->group_name, std::nullopt) << "an empty group box is no group";

  // Sets a known opening balance first, so the blank opening box in the edit below can be shown to
  // keep it.
  l.set_opening(l.current, 12345);
  EXPECT_EQ(
      submit_account_form(account_form("current account", "Savings", "(no group)", false, ""), *l, l.current),
      SubmitResult::ok("Saved current account."));
  const auto edited = ledger::get_account(*l, l.current);
  EXPECT_EQ(edited->name, "current account") << "its own name in another case";
  EXPECT_EQ(edited->kind, "savings");
  EXPECT_EQ(edited->group_name, std::nullopt) << "(no group) clears the group";
  EXPECT_EQ(edited->opening_balance_pence, 12345) << "a blank box keeps the opening balance";

  // "£1,250.50" is read with the pound sign and thousands comma dropped, giving 125050 pence.
  EXPECT_EQ(
      submit_account_form(account_form("Current", "Savings", "Savings", false, "£1,250.50"), *l, l.current)
          .kind,
      "ok");
  EXPECT_EQ(ledger::get_account(*l, l.current)->opening_balance_pence, 125050);
  EXPECT_EQ(ledger::get_account(*l, l.current)->group_name, "Savings");
}

// The expected list puts the current group first, then each group sorted by character code, so
// upper case comes before lower case and "credit" follows "Savings". "(no group)" comes last. The
// current group also keeps its sorted place, so "Savings" appears twice.
TEST(GroupChoices, CurrentFirstThenEveryGroupByCharacterCodeThenNoGroup) {
  test::FixtureLedger l(false);
  (void)ledger::create_account(*l, "A", {.group = "Savings"});
  (void)ledger::create_account(*l, "B", {.group = "Everyday"});
  (void)ledger::create_account(*l, "C", {.group = "credit"});
  const auto archived = ledger::create_account(*l, "D", {.group = "Archive"});
  // Archiving D still leaves "Archive" in the choices, so groups of archived accounts are offered.
  ledger::archive_account(*l, archived);
  (void)ledger::create_account(*l, "E");
  EXPECT_EQ(group_choices(*l, std::string("Savings")),
            (Names{"Savings", "Archive", "Everyday", "Savings", "credit", "(no group)"}));
  EXPECT_EQ(group_choices(*l), (Names{"Archive", "Everyday", "Savings", "credit", "(no group)"}));
  // A current group of only whitespace gives the same list as passing none.
  EXPECT_EQ(group_choices(*l, std::string(" ")), group_choices(*l));
}

TEST_F(ScreenTest, OpeningBalancesCheckEveryBoxBeforeWritingAny) {
  // Savings gets 500 pence here so the later blank-box submit can show it is left alone.
  l.set_opening(l.savings, 500);
  const auto rows = opening_balance_rows(*l);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows.front().name, "Cash in Hand") << "the Accounts table's order";
  gui::Values filled;
  // filled holds each account's current opening balance as pence_to_str text, and blanks holds
  // only spaces in every box.
  for (const auto& row : rows) filled[opening_key(row.account_id)] = pence_to_str(row.opening_pence);
  gui::Values blanks;
  for (const auto& row : rows) blanks[opening_key(row.account_id)] = std::string("  ");

  // values is taken by copy, so each refusal form is a separate map and filled and blanks stay
  // unchanged.
  auto with = [](gui::Values values, const std::string& key, const std::string& text) {
    values[key] = text;
    return values;
  };
  const struct {
    gui::Values form;
    const char* message;
  } refusals[] = {
      {with(with(filled, opening_key(l.current), "100"), opening_key(l.loan), "12..5"),
       "'12..5' is not an amount I can read for Personal Loan."},
      {with(filled, "-OB-x1-", "5"), "That form didn't come from this ledger — reload the screen."},
      {with(filled, "-OB--", "5"), "That form didn't come from this ledger — reload the screen."},
      {with(filled, opening_key(9999), ""), "One of these accounts is no longer here — reload the screen."},
  };
  const std::string before = ledger_text();
  for (const auto& c : refusals) {
    EXPECT_EQ(submit_opening_balances(c.form, *l), SubmitResult::error(c.message)) << c.message;
  }
  EXPECT_EQ(ledger_text(), before);

  EXPECT_EQ(submit_opening_balances(blanks, *l),
            SubmitResult::ok("Nothing changed — every box was left blank."));
  // Re-submitting the stored values still counts all 7 accounts, yet the snapshot after is
  // unchanged because each write stores the same value.
  EXPECT_EQ(submit_opening_balances(filled, *l),
            SubmitResult::ok("Recorded opening balances for 7 account(s)."));
  EXPECT_EQ(ledger_text(), before) << "the same values again";

  // Only two boxes carry text. The key unlike any opening key is ignored rather than refused,
  // unlike the malformed opening keys above. "£1,000" gives 100000 pence, and the card's "250.00"
  // is stored as 25000, positive.
  gui::Values two = with(with(blanks, opening_key(l.current), "£1,000"), opening_key(l.card), "250.00");
  two["-SOMETHING-ELSE-"] = std::string("ignored");
  EXPECT_EQ(submit_opening_balances(two, *l),
            SubmitResult::ok("Recorded opening balances for 2 account(s)."));
  EXPECT_EQ(ledger::get_account(*l, l.current)->opening_balance_pence, 100000);
  EXPECT_EQ(ledger::get_account(*l, l.card)->opening_balance_pence, 25000) << "owed, in the card's own frame";
  EXPECT_EQ(ledger::get_account(*l, l.savings)->opening_balance_pence, 500) << "a blank box is left alone";
}

TEST_F(ScreenTest, TheAccountsFilterShowsArchivedAccountsWithNetWorthUnchanged) {
  // Net worth is 100000 minus 25000 for the liability card, or £750.00. The 40000 in savings is
  // left out because savings is archived below, in both views.
  l.set_opening(l.current, 100000);
  l.set_opening(l.card, 25000);
  l.set_opening(l.savings, 40000);
  ledger::archive_account(*l, l.savings);

  const gui::Layout live = accounts_pane(*l, false, std::string("Saved Current Account."));
  const gui::Layout all = accounts_pane(*l, true);
  // The live view drops Savings Account. The all view puts it after Cash ISA, which moves Credit
  // Card to row 4.
  EXPECT_EQ(column(live, ACCOUNTS_TABLE, 0), (Names{"Cash in Hand", "Current Account", "Cash ISA",
                                                    "Credit Card", "Mortgage", "Personal Loan"}));
  EXPECT_EQ(column(all, ACCOUNTS_TABLE, 0),
            (Names{"Cash in Hand", "Current Account", "Cash ISA", "Savings Account", "Credit Card",
                   "Mortgage", "Personal Loan"}));
  // Cells are name, kind label, group, "Yes" or blank for liability, and the formatted opening
  // balance.
  EXPECT_EQ(table_rows(all, ACCOUNTS_TABLE).at(4),
            (Cells{"Credit Card", "Credit card", "Credit & loans", "Yes", "£250.00"}));
  EXPECT_EQ(table_rows(all, ACCOUNTS_TABLE).at(1),
            (Cells{"Current Account", "Current account", "Everyday", "", "£1,000.00"}));
  EXPECT_TRUE(gui::find_text(live, "Net worth £750.00"));
  EXPECT_TRUE(gui::find_text(all, "Net worth £750.00")) << "archived accounts never count";
  EXPECT_TRUE(gui::find_text(live, "6 account(s)"));
  EXPECT_TRUE(gui::find_text(all, "7 account(s)"));
  EXPECT_EQ(gui::get(live, ACCT_FILTER).text, "Live accounts");
  EXPECT_EQ(gui::get(all, ACCT_FILTER).text, "All (incl. archived)");
  EXPECT_TRUE(gui::get(all, ACCT_FILTER).events);
  // The note shows the message passed to accounts_pane and is empty when none is given.
  EXPECT_EQ(gui::get(live, ACCT_NOTE).text, "Saved Current Account.");
  EXPECT_EQ(gui::get(all, ACCT_NOTE).text, "");

  // Row i of each view names the i-th id of the same view.
  EXPECT_EQ(account_ids(*l, true).at(3), l.savings);
  // Index 3 is a different account in each view, so a selected row must be mapped with the same
  // archived flag the table was drawn with.
  EXPECT_EQ(account_ids(*l, false).at(3), l.card);
}

// ---- Categories ----------------------------------------------------------------------

gui::Values category_form(const char* name, const char* kind = "Expense", const char* parent = "") {
  return {{category_keys::NAME, std::string(name)},
          {category_keys::KIND, std::string(kind)},
          {category_keys::PARENT, std::string(parent)}};
}

// A merge form holds only the target name; the source id is passed to the submit function
// separately.
gui::Values merge_form(const char* target) { return {{category_keys::MERGE_TARGET, std::string(target)}}; }

TEST_F(ScreenTest, CategoryFormRefusalsWriteNothing) {
  const struct {
    gui::Values form;
    std::optional<std::int64_t> category_id;
    const char* message;
  } cases[] = {
      {category_form(" "), std::nullopt, "Give the category a name."},
      {category_form("Vet", "Expense", "Animals"), std::nullopt,
       "No category called 'Animals' to file it under."},
      {category_form("Vet", "Transfer"), std::nullopt, "Pick Income or Expense — 'Transfer' is neither."},
      {category_form("groceries"), std::nullopt, "a category named 'groceries' already exists there"},
      {category_form("Fuel"), 9999, "That category has gone — reload the screen."},
      {category_form("transport"), l.id_of("categories", "Fuel"),
       "a category named 'transport' already exists there"},
  };
  const std::string before = ledger_text();
  for (const auto& c : cases) {
    EXPECT_EQ(submit_category_form(c.form, *l, c.category_id), SubmitResult::error(c.message)) << c.message;
  }
  EXPECT_EQ(ledger_text(), before);
}

TEST_F(ScreenTest, ASubCategoryTakesItsParentsKindAndARenameKeepsKindAndParent) {
  // The parent box is matched after trimming and without regard to case, and the new row takes the
  // parent's kind.
  EXPECT_EQ(submit_category_form(category_form("Bonus", "Expense", " salary "), *l),
            SubmitResult::ok("Added Bonus."));
  const auto bonus = _category_named(*l, "salary \u203A BONUS");
  ASSERT_TRUE(bonus);
  EXPECT_EQ(bonus->kind, "income") << "the parent's kind, whatever the Kind box says";
  EXPECT_EQ(bonus->parent_id, l.salary);
  EXPECT_EQ(submit_category_form(category_form("Vet", "Expense"), *l), SubmitResult::ok("Added Vet."));

  // On an edit an empty parent box and the Kind box are not applied, as the checks below show; an
  // identical name reports that nothing changed.
  EXPECT_EQ(submit_category_form(category_form("Bonus", "Expense", ""), *l, bonus->id),
            SubmitResult::ok("Bonus is unchanged."));
  EXPECT_EQ(submit_category_form(category_form("bonus", "Expense", ""), *l, bonus->id),
            SubmitResult::ok("Renamed Bonus to bonus."))
      << "a change of letter case is a rename";
  const auto renamed = ledger::get_category(*l, bonus->id);
  EXPECT_EQ(renamed->name, "bonus");
  EXPECT_EQ(renamed->kind, "income");
  EXPECT_EQ(renamed->parent_id, l.salary);
}

TEST_F(ScreenTest, MergeRefusalsNameWhatIsWrongAndWriteNothing) {
  const auto fuel = l.id_of("categories", "Fuel");
  const struct {
    gui::Values form;
    std::int64_t source;
    const char* message;
  } cases[] = {
      {merge_form("Transport"), 9999, "That category has gone — reload the screen."},
      {merge_form("  "), fuel, "Pick the category to merge into."},
      {merge_form("Petrol"), fuel, "No category called 'Petrol'."},
      {merge_form("FUEL"), fuel, "A category cannot be merged into itself — pick another one."},
      {merge_form("Groceries"), l.salary,
       "Salary is income and Groceries is expense — merging those would move money between the income and "
       "expense "
       "sides."},
  };
  const std::string before = ledger_text();
  for (const auto& c : cases) {
    EXPECT_EQ(submit_merge_categories(c.form, *l, c.source), SubmitResult::error(c.message)) << c.message;
  }
  EXPECT_EQ(ledger_text(), before);
}

TEST_F(ScreenTest, MergeReportsWhatMoved) {
  const auto fuel = l.id_of("categories", "Fuel");
  const auto pets = l.id_of("categories", "Pets");
  // With nothing attached, the message says so and the source category is deleted.
  EXPECT_EQ(submit_merge_categories(merge_form("Children"), *l, pets),
            SubmitResult::ok("Merged Pets into Children — nothing else moved."));
  EXPECT_FALSE(ledger::get_category(*l, pets));

  (void)ledger::add_transaction(*l, l.current, "2026-03-01", -4000, {.category_id = fuel});
  (void)ledger::add_transaction(*l, l.current, "2026-03-02", -3000, {.category_id = fuel});
  (void)ledger::set_budget(*l, fuel, "2026-03", 10000);
  // The target is matched without regard to case, but the message uses its stored name. The two
  // Fuel transactions and the one Fuel budget are moved and counted.
  EXPECT_EQ(submit_merge_categories(merge_form("transport"), *l, fuel),
            SubmitResult::ok("Merged Fuel into Transport — 2 transaction(s), 1 budget(s) moved."));
}

TEST_F(ScreenTest, CategoryListsAndTheFreshLedgersTable) {
  // The fresh ledger's table lists 21 categories, the 17 expense ones first, then the 4 income
  // ones. Each part is in name order, and column 1 holds the kind text.
  const gui::Layout pane = categories_pane(*l, std::string("Added Vet."));
  const Names kinds = column(pane, CATEGORIES_TABLE, 1);
  ASSERT_EQ(kinds.size(), 21u);
  EXPECT_EQ(std::count(kinds.begin(), kinds.begin() + 17, "expense"), 17);
  EXPECT_EQ(std::count(kinds.begin() + 17, kinds.end(), "income"), 4);
  const Names names = column(pane, CATEGORIES_TABLE, 0);
  EXPECT_EQ(names.front(), "Bank charges");
  EXPECT_EQ(Names(names.begin() + 17, names.end()),
            (Names{"Interest", "Other income", "Pension income", "Salary"}));
  EXPECT_EQ(gui::get(pane, CAT_NOTE).text, "Added Vet.");

  (void)ledger::create_category(*l, "Bonus", "income", {.parent_id = l.salary});
  EXPECT_EQ(category_choices(*l, std::string("income"), l.salary),
            (Names{"Interest", "Other income", "Pension income", "Salary \u203A Bonus"}));
  const Names parents = parent_category_choices(*l);
  // Bonus is left out of the parent choices but counted in category_ids, where it comes last among
  // income ids, matching the choices order.
  EXPECT_EQ(parents.size(), 21u) << "sub-categories cannot take children";
  EXPECT_EQ(category_ids(*l).size(), 22u);
  EXPECT_EQ(category_ids(*l, std::string("income")).back(), l.id_of("categories", "Bonus"));
  // An empty name finds nothing, while a padded upper-case name still finds Groceries.
  EXPECT_FALSE(_category_named(*l, ""));
  EXPECT_EQ(_category_named(*l, " GROCERIES ")->id, l.groceries);
}

// ---- Budgets -------------------------------------------------------------------------

gui::Values budget_form(const char* category, const char* period, const char* limit, bool annual = false) {
  return {{budget_keys::CATEGORY, std::string(category)},
          {budget_keys::ANNUAL, annual},
          {budget_keys::PERIOD, std::string(period)},
          {budget_keys::LIMIT, std::string(limit)}};
}

TEST_F(ScreenTest, BudgetFormRefusalsWriteNothing) {
  // Cases are in the order the checks read them: category, then its kind, then the limit text.
  // After that comes the period, first its format (month 13 fails) and then its shape against the
  // annual box, and last a zero limit.
  const struct {
    gui::Values form;
    const char* message;
  } cases[] = {
      {budget_form(" ", "2026-03", "10"), "Pick the category to set a limit for."},
      {budget_form("salary", "2026-03", "10"),
       "Salary is an income category — a budget limits spending, so pick an expense category."},
      {budget_form("Petrol", "2026-03", "10"), "No category called 'Petrol'."},
      {budget_form("Groceries", "2026-03", " "), "Give the limit an amount."},
      {budget_form("Groceries", "2026-03", "lots"), "'lots' is not an amount I can read — try 250.00"},
      {budget_form("Groceries", "2026-13", "10"),
       "period must be a month such as 2026-09 or a year such as 2026, got '2026-13'"},
      {budget_form("Groceries", "2026", "10"), "a monthly budget needs a month such as 2026-09, got '2026'"},
      {budget_form("Groceries", "2026-03", "10", true),
       "an annual budget needs a year such as 2026, got '2026-03'"},
      {budget_form("Groceries", "2026-03", "0"), "a budget limit must be more than nothing"},
  };
  const std::string before = ledger_text();
  for (const auto& c : cases) {
    EXPECT_EQ(submit_budget_form(c.form, *l), SubmitResult::error(c.message)) << c.message;
  }
  EXPECT_EQ(ledger_text(), before);
}

TEST_F(ScreenTest, BudgetsAreSetReplacedAndMovedFromMonthToYear) {
  // A blank period takes the pinned month 2026-03, and the category is matched without regard to
  // case.
  EXPECT_EQ(submit_budget_form(budget_form("groceries", "", "250"), *l),
            SubmitResult::ok("Groceries: £250.00 — budget for 2026-03."));
  // Setting the same category and month again replaces the limit, so one budget remains at 30000
  // pence.
  EXPECT_EQ(submit_budget_form(budget_form("Groceries", "2026-03", "300"), *l),
            SubmitResult::ok("Groceries: £300.00 — budget for 2026-03."))
      << "adding again updates";
  ASSERT_EQ(budget_ids(*l).size(), 1u);
  const auto id = budget_ids(*l).front();
  EXPECT_EQ(ledger::get_budget(*l, id)->limit_pence, 30000);

  // Editing that budget with the annual box ticked and a blank period gives the pinned year 2026.
  // "3,600" is read as 360000 pence.
  EXPECT_EQ(submit_budget_form(budget_form("Groceries", "", "3,600", true), *l, id),
            SubmitResult::ok("Groceries: £3,600.00 — annual budget for 2026."));
  const gui::Layout pane = budgets_pane(*l);
  EXPECT_EQ(table_rows(pane, BUDGETS_TABLE),
            (std::vector<Cells>{{"Groceries", "2026 (annual)", "£3,600.00"}}))
      << "the month limit moved, none left behind";
  // Only the 17 expense categories are offered for budgets.
  EXPECT_EQ(budget_choices(*l).size(), 17u);
  EXPECT_EQ(budget_choices(*l).front(), "Bank charges");
}

TEST_F(ScreenTest, ABudgetWithoutItsCategorySortsLast) {
  (void)ledger::set_budget(*l, l.utilities, "2026-02", 9000);
  (void)ledger::set_budget(*l, l.groceries, "2026-03", 25000);
  (void)ledger::set_budget(*l, l.groceries, "2026", 300000, {.is_annual = true});
  // Foreign key checks are turned off just long enough to insert a budget whose category 9999 does
  // not exist, then restored.
  l->exec("PRAGMA foreign_keys = OFF");
  l->exec("INSERT INTO budgets (category_id, period, limit_pence) VALUES (9999, '2025-01', 500)");
  l->exec("PRAGMA foreign_keys = ON");
  const gui::Layout pane = budgets_pane(*l, std::string("Removed."));
  // Rows sort by category name, with the annual row before the month row for Groceries. The orphan
  // sorts last as "(category deleted)". 300000 pence reads £3,000.00 and 500 reads £5.00.
  EXPECT_EQ(table_rows(pane, BUDGETS_TABLE),
            (std::vector<Cells>{{"Groceries", "2026 (annual)", "£3,000.00"},
                                {"Groceries", "2026-03", "£250.00"},
                                {"Utilities", "2026-02", "£90.00"},
                                {"(category deleted)", "2025-01", "£5.00"}}));
  EXPECT_EQ(budget_ids(*l).size(), 4u);
  // Filtering by the period "2026-02" leaves only the Utilities row.
  EXPECT_EQ(budget_ids(*l, std::string("2026-02")).size(), 1u);
  EXPECT_EQ(gui::get(pane, BUD_NOTE).text, "Removed.");
  // The help text ends with the pinned month and year.
  EXPECT_TRUE(gui::find_text(pane,
                             "Each row is one limit. A month limit (2026-09) applies to that single month; "
                             "an annual limit (2026) is spread "
                             "evenly so a £120-a-year budget reads as £10 a month — and a month limit for "
                             "the same category and month wins. "
                             "This month is 2026-03; this year is 2026."));
}

// ---- Payees --------------------------------------------------------------------------

gui::Values payee_form(const char* name, bool supplier = false, bool income = false,
                       const char* category = "") {
  return {{payee_keys::NAME, std::string(name)},
          {payee_keys::SUPPLIER, supplier},
          {payee_keys::INCOME, income},
          {payee_keys::CATEGORY, std::string(category)}};
}

TEST_F(ScreenTest, PayeeFormAddsUpdatesAndRefuses) {
  // The snapshot is taken before the refusals and compared after them, before any of the adds
  // below.
  const std::string before = ledger_text();
  const struct {
    gui::Values form;
    std::optional<std::int64_t> payee_id;
    const char* message;
  } refusals[] = {
      {payee_form("  "), std::nullopt, "Give the payee a name."},
      {payee_form("Shop", true, false, "Snacks"), std::nullopt, "No category called 'Snacks'."},
      {payee_form("tesco"), std::nullopt, "a payee named 'tesco' already exists"},
      {payee_form("TESCO", true), l.employer, "a payee named 'TESCO' already exists"},
  };
  for (const auto& c : refusals) {
    EXPECT_EQ(submit_payee_form(c.form, *l, c.payee_id), SubmitResult::error(c.message)) << c.message;
  }
  EXPECT_EQ(ledger_text(), before);

  // The name is trimmed and the category matched without regard to case. The message appends the
  // role label.
  EXPECT_EQ(submit_payee_form(payee_form(" Corner Shop ", true, false, "groceries"), *l),
            SubmitResult::ok("Added Corner Shop — Supplier."));
  const auto shop = ledger::list_payees(*l).at(1);  // Acme Ltd, Corner Shop, Tesco
  EXPECT_EQ(shop.name, "Corner Shop");
  EXPECT_EQ(shop.category_id, l.groceries);
  EXPECT_EQ(submit_payee_form(payee_form("ACME LTD", true, true, "Salary"), *l, l.employer),
            SubmitResult::ok("Updated ACME LTD — Supplier & income."))
      << "its own name in another case";
  // With no roles ticked the role label is "—", which gives the doubled dash in the message.
  EXPECT_EQ(submit_payee_form(payee_form("Acme Ltd"), *l, l.employer),
            SubmitResult::ok("Updated Acme Ltd — —."));
  const auto acme = ledger::get_payee(*l, l.employer);
  EXPECT_FALSE(acme->is_supplier);
  EXPECT_FALSE(acme->is_income_source);
  EXPECT_EQ(acme->category_id, std::nullopt) << "a blank category clears the default";
}

TEST_F(ScreenTest, DeletingAPayeeMovesItsTransactionsOrIsRefused) {
  const auto shop = ledger::add_transaction(*l, l.current, "2026-03-01", -500, {.payee_id = l.tesco});
  // Old Gym's only transaction is voided below, yet the refusal still counts it as a use.
  const auto voided = l.add_payee("Old Gym");
  const auto gym_row = ledger::add_transaction(*l, l.current, "2026-03-02", -2000, {.payee_id = voided});
  (void)ledger::void_transaction(*l, gym_row);
  const auto unused = l.add_payee("Nobody");

  const struct {
    std::int64_t payee_id;
    std::optional<std::string> heir;
    const char* message;
  } refusals[] = {
      {9999, std::nullopt, "That payee could not be found — reload the screen."},
      {l.tesco, std::nullopt, "'Tesco' is used by 1 transaction — choose another payee to take them over."},
      {voided, std::string(" "),
       "'Old Gym' is used by 1 transaction — choose another payee to take them over."},
      {l.tesco, std::string("Sainsbury's"), "No payee called \"Sainsbury's\" to move the transactions to."},
      {l.tesco, std::string("acme ltd"), "No payee called 'acme ltd' to move the transactions to."},
      {l.tesco, std::string("Tesco"), "A payee cannot take over its own transactions — pick another."},
  };
  const std::string before = ledger_text();
  for (const auto& c : refusals) {
    EXPECT_EQ(delete_payee(*l, c.payee_id, c.heir), SubmitResult::error(c.message)) << c.message;
  }
  EXPECT_EQ(ledger_text(), before);

  // An unused payee is deleted, and the heir given is not mentioned.
  EXPECT_EQ(delete_payee(*l, unused, std::string("Tesco")), SubmitResult::ok("Deleted Nobody."));
  // Tesco's one transaction is moved to the trimmed heir before Tesco is deleted.
  EXPECT_EQ(delete_payee(*l, l.tesco, std::string(" Acme Ltd ")),
            SubmitResult::ok("Deleted Tesco — 1 transaction moved to Acme Ltd."));
  EXPECT_EQ(ledger::get_transaction(*l, shop)->payee_id, l.employer);
  EXPECT_FALSE(ledger::get_payee(*l, l.tesco));
}

TEST_F(ScreenTest, TheRoleFilterNarrowsThePayeeListAndItsIds) {
  const auto both = ledger::create_payee(*l, "Lodger", {.is_supplier = true, .is_income_source = true});
  const auto pension = ledger::create_payee(*l, "Pension Co", {.is_income_source = true});
  ledger::set_income_source(*l, l.employer, true);
  ledger::set_default_category(*l, l.employer, l.salary);
  (void)ledger::add_transaction(*l, l.current, "2026-03-01", 100000, {.payee_id = l.employer});

  const gui::Layout everyone = payees_pane(*l);
  // Cells are name, role label, default category or "—", and transaction count; rows are in name
  // order.
  EXPECT_EQ(table_rows(everyone, PAY_TABLE), (std::vector<Cells>{{"Acme Ltd", "Income source", "Salary", "1"},
                                                                 {"Lodger", "Supplier & income", "—", "0"},
                                                                 {"Pension Co", "Income source", "—", "0"},
                                                                 {"Tesco", "—", "—", "0"}}));
  EXPECT_TRUE(gui::find_text(everyone, "4 row(s)"));
  EXPECT_EQ(gui::get(everyone, PAY_FILTER).text, "Everyone");
  // The filter box does not raise events in this view.
  EXPECT_FALSE(gui::get(everyone, PAY_FILTER).events) << "only Apply filter applies it";

  const gui::Layout income = payees_pane(*l, std::string("Deleted Bob."), std::string("income"));
  EXPECT_EQ(column(income, PAY_TABLE, 0), (Names{"Acme Ltd", "Lodger", "Pension Co"}));
  EXPECT_EQ(gui::get(income, PAY_FILTER).text, "Income sources");
  EXPECT_EQ(gui::get(income, PAY_NOTE).text, "Deleted Bob.");
  // Tesco is not a supplier, so the supplier filter leaves only Lodger.
  EXPECT_EQ(column(payees_pane(*l, std::nullopt, std::string("supplier")), PAY_TABLE, 0), Names{"Lodger"});
  // Row 2 of the narrowed list is the second shown, not the whole list's second.
  EXPECT_EQ(payee_ids(*l, std::string("income")).at(1), both);
  EXPECT_EQ(payee_ids(*l, std::string("income")).at(2), pension);
  // Over the whole list Pension Co is third, after Acme Ltd and Lodger, the same index it has
  // among income sources.
  EXPECT_EQ(payee_ids(*l).at(2), pension);
}

TEST(PayeeFilter, LabelsAndRolesMapBothWays) {
  const struct {
    const char* label;
    std::optional<std::string> role;
  } cases[] = {{"Everyone", std::nullopt}, {"Suppliers", "supplier"}, {"Income sources", "income"},
               {"Nobody", std::nullopt},   {"", std::nullopt},        {"suppliers", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(role_for_filter(c.label), c.role) << c.label;
  EXPECT_EQ(filter_for_role(std::nullopt), "Everyone");
  EXPECT_EQ(filter_for_role(std::string("supplier")), "Suppliers");
  EXPECT_EQ(filter_for_role(std::string("income")), "Income sources");
  // An unknown role falls back to the "Everyone" label.
  EXPECT_EQ(filter_for_role(std::string("landlord")), "Everyone");
}

}  // namespace
}  // namespace hb::ui
