// The Transfers pane as data: the form's start values and the recorded legs.
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/clock.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "support/fixture_ledger.h"
#include "ui/screens/transfers.h"

namespace hb::ui {
namespace {

using Table = std::vector<std::vector<std::string>>;

// With the clock pinned, the date field shows that day; From and To take the first and second
// accounts in list_accounts order, and the To list offers every account, the From one included.
TEST(TransfersPane, StartsOnTheFirstTwoAccountsAndToday) {
  test::FixtureLedger l;
  clock::Pinned day("2026-04-06");
  const auto names = ledger::list_accounts(*l);
  const gui::Layout pane = transfers_pane(*l);
  EXPECT_EQ(gui::get(pane, "-FROM-").text, names.at(0).name);
  EXPECT_EQ(gui::get(pane, "-TO-").text, names.at(1).name);
  EXPECT_EQ(gui::get(pane, "-TO-").items.size(), names.size());
  EXPECT_EQ(gui::get(pane, "-DATE-").text, "2026-04-06");
  EXPECT_EQ(gui::get(pane, "-AMOUNT-").text, "");
  EXPECT_EQ(gui::get(pane, "-MEMO-").width, 46);
  EXPECT_EQ(gui::get(pane, "ACT:DO_TRANSFER").text, "Make transfer");
}

TEST(TransfersPane, OneAccountLeavesToEmptyAndNoneLeavesBothEmpty) {
  // A fixture built with false starts with no accounts, as the empty From and To fields below
  // show.
  test::FixtureLedger none(false);
  const gui::Layout empty = transfers_pane(*none);
  EXPECT_EQ(gui::get(empty, "-FROM-").text, "");
  EXPECT_EQ(gui::get(empty, "-TO-").text, "");
  EXPECT_EQ(gui::get(empty, "-TRANSFERS-TABLE-").height, 4) << "the empty table still shows 4 blank rows";

  (void)ledger::create_account(*none, "Only One");
  // With a single account, From takes it and To stays empty because there is no second account to
  // offer.
  const gui::Layout one = transfers_pane(*none);
  EXPECT_EQ(gui::get(one, "-FROM-").text, "Only One");
  EXPECT_EQ(gui::get(one, "-TO-").text, "");
}

// Of the three entries only the two transfers are listed, two rows each, newest date first; within
// a date the receiving leg's row comes before the paying leg's.
TEST(TransfersPane, ListsBothLegsInTheirOwnSignsVoidOnesToo) {
  test::FixtureLedger l;
  (void)ledger::add_transaction(*l, l.current, "2026-03-01", -100, {.memo = "not a transfer"});
  const auto savings = ledger::make_transfer(
      *l, l.current, l.savings, "2026-03-02", 25000,
      {.memo_from = "Transfer to Savings Account", .memo_to = "Transfer from Current Account"});
  const auto card = ledger::make_transfer(*l, l.current, l.card, "2026-03-03", 4000);
  (void)ledger::void_transaction(*l, savings.canonical_id);
  // Amounts are in pence: 25000 shows as £250.00 and 4000 as -£40.00, and the card transfer, made
  // without memos, has empty memo cells.
  const Table& rows = gui::get(transfers_pane(*l), "-TRANSFERS-TABLE-").table.rows;
  EXPECT_EQ(rows, (Table{
                      {"2026-03-03", "Credit Card", "", "-£40.00"},
                      {"2026-03-03", "Current Account", "", "-£40.00"},
                      {"2026-03-02", "Savings Account", "Transfer from Current Account", "£250.00"},
                      {"2026-03-02", "Current Account", "Transfer to Savings Account", "-£250.00"},
                  }));
  (void)card;
}

// The January transfer is older than the 200 cash rows added after it, so it falls outside the
// newest 200 and the table comes out empty.
TEST(TransfersPane, OnlyTheNewest200TransactionsAreSearchedForLegs) {
  test::FixtureLedger l;
  (void)ledger::make_transfer(*l, l.current, l.savings, "2026-01-01", 100);
  // One SQLite transaction wraps the 200 inserts so they are committed together.
  SQLite::Transaction many(*l);
  for (int i = 0; i < 200; ++i) (void)l.raw_row(l.cash, "2026-02-01", -1);
  many.commit();
  EXPECT_TRUE(gui::get(transfers_pane(*l), "-TRANSFERS-TABLE-").table.rows.empty());
}

}  // namespace
}  // namespace hb::ui
