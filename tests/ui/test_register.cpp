// The Register and Transactions panes as data: columns, marks, filters, counts
// and the ids behind each row.
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/reconcile.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "support/fixture_ledger.h"
#include "ui/screens/register.h"
#include "ui/screens/transactions.h"

namespace hb::ui {
namespace {

using Cells = std::vector<std::string>;
using Table = std::vector<Cells>;

// Returns the rows of the table element stored under key in the layout, each row as its cell
// strings.
Table table_rows(const gui::Layout& layout, const char* key) {
  return gui::table_rows(gui::get(layout, key));
}

// Reads the first cell of every row as an integer id, so it depends on column 0 holding the row
// id. std::stoll throws on a non-numeric cell and at() throws on a row with no cells.
std::vector<std::int64_t> ids_in(const Table& rows) {
  std::vector<std::int64_t> out;
  for (const auto& r : rows) out.push_back(std::stoll(r.at(0)));
  return out;
}

// The Current Account with an opening balance of £50.00 and five rows:
// salary (cleared), a Tesco shop and a coffee on the same day, a cleared row
// voided afterwards, and a transfer to savings.
struct RegisterLedger : test::FixtureLedger {
  // Ids returned by add_transaction, kept so that tests can compare them with the id cell of each
  // table row.
  std::int64_t salary_row, shop, coffee, voided;
  ledger::TransferPair pair;

  // Amounts are in pence: the opening 5000 is £50.00. The running balance goes 50 + 100 = £150.00,
  // then 150 − 20 = £130.00, then 130 − 5 = £125.00. The voided −£30.00 leaves it at £125.00, and
  // the −£10.00 transfer brings it to £115.00.
  RegisterLedger() {
    set_opening(current, 5000);
    salary_row = ledger::add_transaction(**this, current, "2026-01-01", 10000, {.category_id = salary});
    shop = ledger::add_transaction(**this, current, "2026-01-05", -2000, {.payee_id = tesco, .memo = "food"});
    coffee = ledger::add_transaction(**this, current, "2026-01-05", -500, {.memo = "coffee"});
    voided = ledger::add_transaction(**this, current, "2026-01-10", -3000, {.memo = "mistake"});
    // The voided row is cleared before it is voided. The filter test relies on this order to show
    // that a cleared-then-voided row still counts as cleared.
    const std::int64_t cleared[] = {salary_row, voided};
    (void)ledger::set_cleared(**this, cleared);
    (void)ledger::void_transaction(**this, voided);
    // The canonical leg sits in Current Account and is the id the register shows. The mirror leg
    // is the Savings Account row that the Transactions pane lists.
    pair = ledger::make_transfer(**this, current, savings, "2026-01-12", 1000, {.memo_from = "to pot"});
  }
};

TEST(RegisterPane, ShowsNewestFirstWithRunningBalancesAndMarks) {
  RegisterLedger l;
  // The two false arguments are hide_voided and unreconciled_only, in the order the filter test
  // passes them.
  const gui::Layout pane = register_pane(*l, "Current Account", false, false);
  const Table& rows = table_rows(pane, REG_TABLE);
  EXPECT_EQ(rows, (Table{
                      {std::to_string(l.pair.canonical_id), "2026-01-12",
                       "Transfer to Savings Account • to pot", "⇄", "-£10.00", "£115.00", ""},
                      {std::to_string(l.voided), "2026-01-10", "mistake", "void", "-£30.00", "£125.00", "—"},
                      {std::to_string(l.coffee), "2026-01-05", "coffee", "", "-£5.00", "£125.00", ""},
                      {std::to_string(l.shop), "2026-01-05", "Tesco • food", "", "-£20.00", "£130.00", ""},
                      {std::to_string(l.salary_row), "2026-01-01", "Salary", "", "£100.00", "£150.00", "✓"},
                  }))
      << "same-day rows newest id first; a void row repeats the balance before it";

  const gui::Element& table = gui::get(pane, REG_TABLE);
  EXPECT_EQ(table.table.headings,
            (Cells{"ID", "Date", "Payee / category • memo", "Type", "Amount", "Balance", "Clr"}));
  // The ID column is present in every row but hidden. Only the six display columns are shown.
  EXPECT_EQ(table.table.visible_columns, (std::vector<bool>{false, true, true, true, true, true, true}));
  EXPECT_TRUE(table.table.bind_return_key);
  // The height equals the five rows here. The empty-view test shows it never falls below 4.
  EXPECT_EQ(table.height, 5);
  EXPECT_NE(gui::find_text(pane,
                           "5 row(s) — Clr: ✓ reconciled, blank = not yet reconciled, — void and never "
                           "reconcilable."),
            nullptr);

  const gui::Element& picker = gui::get(pane, REG_ACCOUNT);
  EXPECT_EQ(picker.text, "Current Account");
  EXPECT_TRUE(picker.events);
  EXPECT_EQ(picker.items.size(), ledger::list_accounts(*l).size());
  for (const char* key : {"ACT:ADD_TX", "ACT:EDIT_TX", "ACT:TRANSFER", "ACT:VOID_TX", "ACT:RECONCILE"}) {
    EXPECT_NE(gui::find(pane, key), nullptr) << key;
  }
}

TEST(RegisterPane, TheDescriptionShowsPayeeCategoryAndMemoAndATransfersOtherAccount) {
  RegisterLedger l;
  // This row is dated 2026-01-20 and the plain transfer 2026-01-21, so newest-first puts the
  // transfer at row 0 and this row at row 1.
  const std::int64_t full = ledger::add_transaction(
      *l, l.current, "2026-01-20", -700, {.payee_id = l.tesco, .category_id = l.groceries, .memo = "milk"});
  const auto plain = ledger::make_transfer(
      *l, l.current, l.savings, "2026-01-21", 100,
      {.memo_from = "Transfer to Savings Account", .memo_to = "Transfer from Current Account"});
  const Table current = table_rows(register_pane(*l, "Current Account", false, false), REG_TABLE);
  EXPECT_EQ(current.at(0).at(2), "Transfer to Savings Account") << "the default memo is not said twice";
  EXPECT_EQ(current.at(1).at(2), "Tesco / Groceries • milk");
  (void)full;

  // Savings holds only mirror legs: this plain transfer's leg and the fixture's transfer leg,
  // which got no memo_to.
  const Table savings = table_rows(register_pane(*l, "Savings Account", false, false), REG_TABLE);
  ASSERT_EQ(savings.size(), 2u);
  EXPECT_EQ(savings.at(0).at(0), std::to_string(plain.mirror_id));
  EXPECT_EQ(savings.at(0).at(2), "Transfer from Current Account");
  EXPECT_EQ(savings.at(1).at(2), "Transfer from Current Account") << "its own leg has no memo";

  // Money that came in, made into a transfer afterwards, came from the other account.
  const std::int64_t refund = ledger::add_transaction(*l, l.current, "2026-01-22", 300, {});
  // The refund is +300 into Current Account. Once promoted, Current reads it as money from
  // Savings, and its Savings leg reads "to Current Account".
  const auto promoted = ledger::promote_to_transfer(*l, refund, l.savings);
  EXPECT_EQ(table_rows(register_pane(*l, "Current Account", false, false), REG_TABLE).at(0).at(2),
            "Transfer from Savings Account");
  const Table after = table_rows(register_pane(*l, "Savings Account", false, false), REG_TABLE);
  EXPECT_EQ(after.at(0).at(0), std::to_string(promoted.mirror_id));
  // Only the first 27 characters are compared, which is exactly the length of "Transfer to Current
  // Account", so any text after it is allowed.
  EXPECT_EQ(after.at(0).at(2).substr(0, 27), "Transfer to Current Account");
}

// Voided and unreconciled rows are removed from view, but each remaining row keeps the balance it
// had unfiltered. The top row therefore stays at £115.00. The bottom row is the shop (£130.00)
// whenever the cleared salary row is hidden.
TEST(RegisterPane, FiltersHideRowsWithoutChangingBalancesAndIdsFollowThem) {
  RegisterLedger l;
  const struct {
    bool hide_voided, unreconciled_only;
    std::vector<std::int64_t> ids;
    const char* count_line;
  } cases[] = {
      {false, false, {l.pair.canonical_id, l.voided, l.coffee, l.shop, l.salary_row}, "5 row(s)"},
      {true, false, {l.pair.canonical_id, l.coffee, l.shop, l.salary_row}, "4 row(s)"},
      // The row cleared before it was voided counts as cleared.
      {false, true, {l.pair.canonical_id, l.coffee, l.shop}, "3 row(s)"},
      {true, true, {l.pair.canonical_id, l.coffee, l.shop}, "3 row(s)"},
  };
  for (const auto& c : cases) {
    const gui::Layout pane = register_pane(*l, "Current Account", c.hide_voided, c.unreconciled_only);
    const Table& rows = table_rows(pane, REG_TABLE);
    EXPECT_EQ(ids_in(rows), c.ids) << c.hide_voided << c.unreconciled_only;
    // register_ids must give the same ids, in the same order, as the rows the pane builds under
    // the same filters.
    EXPECT_EQ(register_ids(*l, "Current Account", c.hide_voided, c.unreconciled_only), c.ids);
    EXPECT_EQ(rows.front().at(5), "£115.00") << "the top row still shows the account's balance";
    EXPECT_EQ(rows.back().at(5), c.unreconciled_only ? "£130.00" : "£150.00");
    EXPECT_TRUE(gui::get(pane, REG_HIDE_VOIDED).checked == c.hide_voided);
    EXPECT_TRUE(gui::get(pane, REG_UNRECONCILED).checked == c.unreconciled_only);
    bool found = false;
    // The count line is matched by prefix only, so the Clr legend that follows it is not checked
    // here.
    for (const auto* e : gui::flatten(pane)) found = found || e->text.starts_with(c.count_line);
    EXPECT_TRUE(found) << c.count_line;
  }
}

// Cash in Hand has no rows in the fixture. The table still reserves a height of 4 lines.
TEST(RegisterPane, AnEmptyViewCountsZeroRowsAndStillShowsFourLines) {
  RegisterLedger l;
  const gui::Layout pane = register_pane(*l, "Cash in Hand");
  EXPECT_TRUE(table_rows(pane, REG_TABLE).empty());
  EXPECT_EQ(gui::get(pane, REG_TABLE).height, 4);
  bool found = false;
  for (const auto* e : gui::flatten(pane)) found = found || e->text.starts_with("0 row(s) — ");
  EXPECT_TRUE(found);
}

// A missing name and an unknown name both select the front entry of list_accounts. After Savings
// is archived, asking for it selects that entry too. register_ids follows the same fallback as the
// pane.
TEST(RegisterPane, AnUnknownOrArchivedAccountFallsBackToTheFirstLiveAccount) {
  RegisterLedger l;
  const std::string first = ledger::list_accounts(*l).front().name;
  for (const std::optional<std::string>& name :
       {std::optional<std::string>{}, std::optional<std::string>{"Gone"}}) {
    EXPECT_EQ(gui::get(register_pane(*l, name), REG_ACCOUNT).text, first);
  }
  ledger::archive_account(*l, l.savings);
  const gui::Layout pane = register_pane(*l, "Savings Account");
  EXPECT_EQ(gui::get(pane, REG_ACCOUNT).text, first);
  EXPECT_EQ(register_ids(*l, "Savings Account"), register_ids(*l, first));
}

TEST(RegisterPane, ALedgerWithoutLiveAccountsShowsTheNoteAndNoTable) {
  // Built with false, this fixture has no live accounts. The pane shows notes instead of a table,
  // and register_ids returns an empty list.
  test::FixtureLedger l(false);
  const gui::Layout pane = register_pane(*l, "Current Account");
  EXPECT_EQ(gui::find(pane, REG_TABLE), nullptr);
  EXPECT_NE(gui::find_text(pane, "No accounts yet — add one from the Accounts screen first."), nullptr);
  EXPECT_NE(gui::find_text(pane, "A running-balance view per account."), nullptr);
  EXPECT_TRUE(register_ids(*l, "Current Account").empty());
}

TEST(TransactionsPane, ListsEveryAccountNewestFirstAndMarksTransferLegsEvenWhenVoid) {
  RegisterLedger l;
  const gui::Layout before = transactions_pane(*l);
  const Table& rows = table_rows(before, TX_TABLE);
  // The mirror leg tops the list: it is dated 2026-01-12 and shown as +£10.00 into Savings
  // Account, with an empty memo. The six rows are the five Current Account rows plus this one leg.
  EXPECT_EQ(rows.at(0), (Cells{std::to_string(l.pair.mirror_id), "2026-01-12", "Savings Account", "",
                               "⇄ transfer", "£10.00"}));
  EXPECT_EQ(rows.at(2),
            (Cells{std::to_string(l.voided), "2026-01-10", "Current Account", "mistake", "void", "-£30.00"}));
  EXPECT_EQ(ids_in(rows), transactions_ids(*l));
  EXPECT_NE(gui::find_text(before, "6 transactions"), nullptr);
  EXPECT_EQ(gui::find(before, "ACT:RECONCILE"), nullptr);

  (void)ledger::void_transaction(*l, l.pair.mirror_id);
  EXPECT_EQ(table_rows(transactions_pane(*l), TX_TABLE).at(0).at(4), "⇄ transfer");
  EXPECT_EQ(table_rows(register_pane(*l, "Current Account", false), REG_TABLE).at(0).at(3), "void")
      << "the Register reads a void leg as void";
}

TEST(TransactionsPane, ShowsAtMostTheNewest200Rows) {
  test::FixtureLedger l;
  {
    // All 205 inserts run inside one SQLite transaction. If the Transaction object were destroyed
    // without commit(), they would be rolled back.
    SQLite::Transaction many(*l);
    // Every row has the same date and amounts of −1 to −205 pence. The last insert (−205)
    // therefore has the highest id and must come first.
    for (int i = 0; i < 205; ++i) (void)l.raw_row(l.cash, "2026-02-01", -(i + 1));
    many.commit();
  }
  const Table& rows = table_rows(transactions_pane(*l), TX_TABLE);
  ASSERT_EQ(rows.size(), 200u);
  EXPECT_EQ(rows.front().at(5), "-£2.05");
  EXPECT_EQ(transactions_ids(*l).size(), 200u);
  // The height stays at 18 for 200 rows, so it stops following the row count at some point.
  EXPECT_EQ(gui::get(transactions_pane(*l), TX_TABLE).height, 18);
}

}  // namespace
}  // namespace hb::ui
