/*
 * Checks reconciliation against a bank statement: the accrued and cleared balances, the gap to a
 * statement balance, bulk ticking and unticking of rows, the newest-first list of unticked rows,
 * and the rule that a ticked row loses its tick when its amount or date changes. Each test builds
 * its own ledger, mostly through the Statement fixture below.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "ledger/reconcile.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "support/fixture_ledger.h"

using namespace hb::ledger;
using hb::test::error_of;
using hb::test::FixtureLedger;

namespace {

using Ids = std::vector<std::int64_t>;

// Keeps only the ids, in the order given, so that tests can compare row order as well as
// membership.
Ids ids_of(const std::vector<UnclearedRow>& rows) {
  Ids out;
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}

// The current account opens at 10000 pence, then gets 2500 in, 1000 out and a 500 row that is
// voided at once. The three ids are kept for the tests.
struct Statement : FixtureLedger {
  std::int64_t in = 0, out = 0, dropped = 0;
  Statement() {
    set_opening(current, 10000);
    in = add_transaction(**this, current, "2026-01-05", 2500, {.payee_id = employer, .memo = "pay"});
    out = add_transaction(**this, current, "2026-01-06", -1000, {.category_id = groceries});
    // This row is voided straight away, so it should be left out of every balance and every count
    // of cleared rows.
    dropped = add_transaction(**this, current, "2026-01-07", -500);
    (void)void_transaction(**this, dropped);
  }
};

}  // namespace

TEST(Reconcile, AccruedBalanceAndDifference) {
  Statement l;
  // 10000 + 2500 - 1000 = 11500; the voided 500 is not counted.
  EXPECT_EQ(accrued_balance(*l, l.current), 11500);
  // The difference is the statement balance less the accrued one: 11000 - 11500 = -500.
  EXPECT_EQ(statement_difference(*l, l.current, 11000), -500);
  EXPECT_EQ(statement_difference(*l, l.current, 11500), 0);
  EXPECT_EQ(accrued_balance(*l, l.savings), 0);
  // An unknown account id throws rather than reporting a zero balance.
  EXPECT_EQ(error_of([&] { (void)accrued_balance(*l, 999); }), "no account with id 999");
}

TEST(Reconcile, ClearingSkipsVoidRowsAndChangesNoBalance) {
  Statement l;
  // The void row is left out. The rest come newest first, so out (01-06) is listed before in
  // (01-05).
  EXPECT_EQ(ids_of(uncleared_rows(*l, l.current)), (Ids{l.out, l.in}));
  // Three ids are asked for but the count is 2, because the void row is neither ticked nor
  // counted.
  EXPECT_EQ(set_cleared(*l, Ids{l.in, l.out, l.dropped}), 2);
  EXPECT_FALSE(get_transaction(*l, l.dropped)->cleared);
  EXPECT_TRUE(uncleared_rows(*l, l.current).empty());
  EXPECT_EQ(set_cleared(*l, Ids{l.in, l.out}), 2);  // already set still counts
  // Ticking rows moves no money, so the accrued balance stays at 11500.
  EXPECT_EQ(accrued_balance(*l, l.current), 11500);

  // The unknown id 999 is skipped without error, so only out is counted.
  EXPECT_EQ(set_cleared(*l, Ids{l.out, 999}, {.cleared = false}), 1);
  EXPECT_EQ(ids_of(uncleared_rows(*l, l.current)), Ids{l.out});
  EXPECT_EQ(accrued_balance(*l, l.current), 11500);
  EXPECT_EQ(set_cleared(*l, Ids{}), 0);

  // A row cleared before it was voided can no longer be unticked.
  (void)void_transaction(*l, l.in);
  // Void rows are skipped when unticking too, so the tick stays and the count is 0.
  EXPECT_EQ(set_cleared(*l, Ids{l.in}, {.cleared = false}), 0);
  EXPECT_TRUE(get_transaction(*l, l.in)->cleared);
}

TEST(Reconcile, UnclearedRowsNewestFirstWithNames) {
  Statement l;
  // This row has the same date as out but was entered later, and it is listed ahead of out.
  const auto same_day = add_transaction(*l, l.current, "2026-01-06", -1, {.memo = "later entry"});
  // The transfer goes from savings into current, so its mirror leg is the row on the current
  // account.
  const auto pair = make_transfer(*l, l.savings, l.current, "2026-01-01", 700);
  const auto rows = uncleared_rows(*l, l.current);
  EXPECT_EQ(ids_of(rows), (Ids{same_day, l.out, l.in, pair.mirror_id}));
  EXPECT_EQ(rows[2].payee_name, std::optional<std::string>("Acme Ltd"));
  EXPECT_EQ(rows[2].memo, std::optional<std::string>("pay"));
  EXPECT_FALSE(rows[2].category_name);
  EXPECT_EQ(rows[1].category_name, std::optional<std::string>("Groceries"));
  EXPECT_EQ(rows[1].date, "2026-01-06");
  EXPECT_EQ(rows[1].amount_pence, -1000);
  // The mirror leg carries the id of its canonical partner.
  EXPECT_EQ(rows[3].transfer_id, pair.canonical_id);
  EXPECT_FALSE(rows[0].transfer_id);
}

// 5000 rows, one in ten voided, gives 500 void rows and 4500 normal ones.
TEST(Reconcile, ThousandsOfIdsInOneTransaction) {
  FixtureLedger l;
  // The oldest SQLite default: a list longer than this must still work.
  sqlite3_limit(l->getHandle(), SQLITE_LIMIT_VARIABLE_NUMBER, 999);
  // The 5000 inserts are wrapped in one explicit transaction so that they commit once.
  l->exec("BEGIN");
  Ids ids;
  for (int i = 0; i < 5000; ++i)
    ids.push_back(l.raw_row(l.cash, "2026-01-01", -1, i % 10 == 0 ? "void" : "normal"));
  l->exec("COMMIT");
  Ids asked = ids;
  asked.insert(asked.end(), ids.begin(), ids.begin() + 1500);  // repeats count once
  asked.push_back(999999);                                     // unknown ids are skipped

  // A failure in a late chunk leaves every row as it was.
  l->exec("CREATE TEMP TRIGGER hb_test_fail BEFORE UPDATE ON transactions WHEN NEW.id = " +
          std::to_string(ids.back()) + " BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
  // The trigger fires only on the last id, which falls in a late chunk once the list is split to
  // fit the 999-variable limit.
  EXPECT_THROW((void)set_cleared(*l, asked), std::exception);
  // No row is cleared after the failure, so all chunks must share one transaction that rolls back
  // as a whole.
  EXPECT_EQ(l->execAndGet("SELECT COUNT(*) FROM transactions WHERE cleared = 1").getInt64(), 0);
  l->exec("DROP TRIGGER hb_test_fail");

  // 4500 = 5000 - 500 void rows. The 1500 repeats and 999999 add nothing.
  EXPECT_EQ(set_cleared(*l, asked), 4500);
  EXPECT_EQ(l->execAndGet("SELECT COUNT(*) FROM transactions WHERE cleared = 1").getInt64(), 4500);
  EXPECT_TRUE(uncleared_rows(*l, l.cash).empty());
  EXPECT_EQ(set_cleared(*l, ids, {.cleared = false}), 4500);
  EXPECT_EQ(uncleared_rows(*l, l.cash).size(), 4500u);
}

// The cleared balance starts from the opening balance alone, 10000 pence, while nothing is ticked.
TEST(Reconcile, TheClearedBalanceCountsOnlyTickedNormalRows) {
  Statement l;
  EXPECT_EQ(cleared_balance(*l, l.current), 10000);
  const Ids both = {l.in, l.dropped};
  (void)set_cleared(*l, both);
  // 10000 + 2500 from in; the void row adds nothing.
  EXPECT_EQ(cleared_balance(*l, l.current), 12500) << "the void row is never cleared";
  EXPECT_EQ(error_of([&] { (void)cleared_balance(*l, 999); }), "no account with id 999");
}

// A ticked row that no longer says what the statement said must be checked again.
TEST(Reconcile, ChangingATickedRowsAmountOrDateClearsItsTickAndNothingElseDoes) {
  Statement l;
  // The transfer from current to savings has its canonical leg here, and its partner found below
  // is the mirror.
  const std::int64_t pair = make_transfer(*l, l.current, l.savings, "2026-01-08", 700).canonical_id;
  const std::int64_t mirror = get_transfer_partner(*l, pair)->id;
  const struct {
    const char* what;
    std::int64_t id;
    TransactionEdit edit;
    bool stays;
  } cases[] = {
      {"memo", l.out, {.memo = "milk"}, true},
      {"payee", l.out, {.payee_id = l.tesco}, true},
      {"same amount", l.out, {.amount_pence = -1000}, true},
      {"same date", l.out, {.date = "2026-01-06"}, true},
      {"amount", l.out, {.amount_pence = -1100}, false},
      {"date", l.in, {.date = "2026-01-04"}, false},
      {"transfer amount", pair, {.amount_pence = 800}, false},
  };
  // The cases run one after another on the same ledger, so later cases see the edits made by
  // earlier ones.
  for (const auto& c : cases) {
    // The mirror is ticked again on each pass, so the check after the loop reflects only the last
    // case, the change to the transfer amount.
    const Ids ids = {c.id, mirror};
    (void)set_cleared(*l, ids);
    (void)edit_transaction(*l, c.id, c.edit);
    EXPECT_EQ(get_transaction(*l, c.id)->cleared, c.stays) << c.what;
  }
  // Changing one leg's amount changes the other leg's too, so the mirror also loses its tick.
  EXPECT_FALSE(get_transaction(*l, mirror)->cleared) << "the other leg moved too";
}
