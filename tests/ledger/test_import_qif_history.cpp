/*
 * Tests importing every account of a QIF file at once. plan_qif_history previews each account's
 * transaction count, closing sum, kind and any mapped ledger account. import_qif_history takes one
 * QifTarget per file account, in file order, and creates an account where the target is empty. It
 * records an import id that rollback_import reverses. balance recomputes an account's standing
 * from the database so it can be compared with the file's sums.
 */
#include <gtest/gtest.h>

#include <string>

#include "ledger/import_csv.h"
#include "ledger/import_qif.h"
#include "support/fixture_ledger.h"

using hb::ledger::import_qif_history;
using hb::ledger::plan_qif_history;
using hb::ledger::QifTarget;
using hb::test::error_of;

namespace {

// Another program's export of three accounts: a transfer and a card payment
// each written on both sides, in either order; an opening balance; a split
// with a part that is a transfer; sub-categories.
const std::string HISTORY =
    "!Option:AutoSwitch\n"
    "!Account\nNEveryday\nTBank\n^\nNRainy day\nTBank\n^\nNVisa\nTCCard\n^\n"
    "!Clear:AutoSwitch\n"
    "!Type:Cat\nNFood\nE\n^\nNFood:Takeaway\nE\n^\nNPay\nI\n^\n"
    "!Account\nNRainy day\nTBank\n^\n!Type:Bank\n"
    "D14/02/2024\nT50.00\nPFrom everyday\nL[Everyday]\n^\n"
    "D20/02/2024\nT5.00\nPFrom everyday\nL[Everyday]\n^\n"
    "!Account\nNEveryday\nTBank\n^\n!Type:Bank\n"
    "D01/02/2024\nT100.00\nPOpening Balance\nL[Everyday]\n^\n"
    "D02/02/2024\nT1000.00\nPAcme\nLPay\n^\n"
    "D13/02/2024\nT-25.50\nPPizza Place\nLFood:Takeaway\n^\n"
    "D14/02/2024\nT-50.00\nPTo rainy day\nL[Rainy day]\n^\n"
    "D15/02/2024\nT-30.00\nPSupermarket\nSFood\nEbread\n$-20.00\nSFood:Takeaway\n$-10.00\n^\n"
    "D20/02/2024\nT-25.00\nPMixed\nSFood\n$-20.00\nS[Rainy day]\n$-5.00\n^\n"
    "D21/02/2024\nT-40.00\nPVisa payment\nL[Visa]\n^\n"
    "!Account\nNVisa\nTCCard\n^\n!Type:CCard\n"
    "D10/02/2024\nT-60.00\nPBookshop\nLBooks\n^\n"
    "D21/02/2024\nT40.00\nPPayment\nL[Everyday]\n^\n";

// Runs a query expected to yield a single integer.
std::int64_t scalar(hb::test::FixtureLedger& l, const std::string& sql) {
  return l->execAndGet(sql).getInt64();
}

// Opening balance plus every row that counts, in the account's own frame.
std::int64_t balance(hb::test::FixtureLedger& l, std::int64_t account) {
  // Void rows are left out, and COALESCE turns an account without rows into its opening balance
  // alone rather than null.
  const std::string id = std::to_string(account);
  return scalar(l,
                "SELECT opening_balance_pence + (SELECT COALESCE(SUM(amount_pence), 0) FROM transactions "
                "WHERE account_id = " +
                    id + " AND status <> 'void') FROM accounts WHERE id = " + id);
}

}  // namespace

// Everyday's seven rows sum to 89950 pence, the opening balance included, and Rainy day has its
// 50.00 and 5.00 rows. Visa, a CCard account, is reported as a credit liability, and its
// account_id is empty because nothing has been mapped yet. order_from_file is true because days
// such as 14 and 20 settle day first.
TEST(QifHistory, ThePreviewListsEveryAccountWithItsClosingSum) {
  hb::test::FixtureLedger l;
  const auto plan = plan_qif_history(*l, HISTORY);
  ASSERT_EQ(plan.accounts.size(), 3u);
  EXPECT_EQ(plan.accounts[0].name, "Everyday");
  EXPECT_EQ(plan.accounts[0].transactions, 7);
  EXPECT_EQ(plan.accounts[0].closing_sum, 10000 + 100000 - 2550 - 5000 - 3000 - 2500 - 4000);
  EXPECT_EQ(plan.accounts[1].closing_sum, 5500);
  EXPECT_EQ(plan.accounts[2].kind, "credit");
  EXPECT_TRUE(plan.accounts[2].is_liability);
  EXPECT_EQ(plan.accounts[2].account_id, std::nullopt);
  EXPECT_TRUE(plan.order_from_file);
}

// Empty targets make the import create all three accounts. Visa's -60 purchase and +40 payment
// leave 2000 owed.
TEST(QifHistory, BalancesEqualTheFilesSumsTransfersAreWrittenOnceAndRollbackTakesItAll) {
  hb::test::FixtureLedger l;
  const std::int64_t rows_before = scalar(l, "SELECT COUNT(*) FROM transactions");
  const auto result = import_qif_history(*l, HISTORY, {{}, {}, {}}, {}, "history.qif");
  ASSERT_EQ(result.account_ids.size(), 3u);
  EXPECT_EQ(result.accounts_created, 3);
  const auto [everyday, rainy, visa] =
      std::tuple(result.account_ids[0], result.account_ids[1], result.account_ids[2]);
  // Everyday's 7 rows and Visa's 1 purchase, plus the two transfers' other legs;
  // the Rainy-day side of the split's transfer part is a plain row.
  EXPECT_EQ(balance(l, everyday), 10000 + 100000 - 2550 - 5000 - 3000 - 2500 - 4000);
  EXPECT_EQ(balance(l, rainy), 5500);
  EXPECT_EQ(balance(l, visa), 6000 - 4000);  // owed, in the debt frame
  // Both sides of each transfer appear in the file, yet only one linked pair is stored for each,
  // hence four rows carrying a transfer_id.
  EXPECT_EQ(result.transfers, 2);
  EXPECT_EQ(scalar(l, "SELECT COUNT(*) FROM transactions WHERE transfer_id IS NOT NULL"), 4);
  EXPECT_EQ(scalar(l, "SELECT COUNT(*) FROM transactions") - rows_before, 11);
  // Sub-categories under their parents, and a split kept as its parts.
  EXPECT_EQ(scalar(l,
                   "SELECT COUNT(*) FROM categories c JOIN categories p ON p.id = c.parent_id "
                   "WHERE c.name = 'Takeaway' AND p.name = 'Food'"),
            1);
  EXPECT_EQ(scalar(l, "SELECT kind = 'income' FROM categories WHERE name = 'Pay'"), 1);
  EXPECT_EQ(scalar(l,
                   "SELECT COUNT(*) FROM tx_splits s JOIN transactions t ON t.id = s.transaction_id "
                   "WHERE t.amount_pence = -3000"),
            2);

  (void)hb::ledger::rollback_import(*l, result.import_id);
  // Because balance adds opening_balance_pence, zero after rollback means nothing the import wrote
  // to these accounts remains.
  EXPECT_EQ(balance(l, everyday), 0);
  EXPECT_EQ(balance(l, rainy), 0);
  EXPECT_EQ(balance(l, visa), 0);
}

// Mapping every file account onto an existing one creates none, and Everyday's sum arrives as a
// change in current's balance. Mapping two file accounts to one ledger account is refused with
// both names, and the target list must match the file's account count.
TEST(QifHistory, MapsOntoExistingAccountsAndRefusesTwoOntoOne) {
  hb::test::FixtureLedger l;
  const std::int64_t before = balance(l, l.current);
  const auto result = import_qif_history(
      *l, HISTORY, {{.account_id = l.current}, {.account_id = l.savings}, {.account_id = l.card}});
  EXPECT_EQ(result.accounts_created, 0);
  EXPECT_EQ(balance(l, l.current) - before, 10000 + 100000 - 2550 - 5000 - 3000 - 2500 - 4000);
  EXPECT_EQ(balance(l, l.card), 2000);
  EXPECT_EQ(error_of([&] {
              (void)import_qif_history(*l, HISTORY, {{.account_id = l.cash}, {.account_id = l.cash}, {}});
            }),
            "'Rainy day' and 'Everyday' are mapped to the same account");
  EXPECT_EQ(error_of([&] { (void)import_qif_history(*l, HISTORY, {{}}); }),
            "the file holds 3 account(s) but 1 were mapped");
}
