// ISA subscriptions and allowances: what counts as new money, the flexible
// put-back inside one tax year, junior ISAs paid by several relatives, the
// limits of each type, and the warnings before a payment passes one.
#include <gtest/gtest.h>

#include "ledger/tax_isa.h"
#include "support/household_fixture.h"

namespace hb::ledger {
namespace {

using Isa = test::HouseholdLedger;

// Throwing when the line is missing makes the test fail clearly instead of reading a wrong
// element.
const IsaSubscription& sub_of(const IsaYear& year, std::int64_t account) {
  for (const auto& s : year.subscriptions) {
    if (s.account_id == account) return s;
  }
  throw std::runtime_error("no subscription line for the account");
}

const IsaAllowance& allowance_of(const IsaYear& year, std::int64_t person) {
  for (const auto& a : year.allowances) {
    if (a.person_id == person) return a;
  }
  throw std::runtime_error("no allowance for the person");
}

// Matches a substring, so tests can pin a key phrase without repeating a note's full text.
bool mentions(const std::vector<std::string>& notes, const std::string& text) {
  for (const auto& n : notes) {
    if (n.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(Isa, NewMoneyCountsButInterestBonusesAndTransfersBetweenOnesOwnIsasDoNot) {
  const auto cash = isa("Alice Cash ISA", "cash", alice);
  const auto shares = isa("Alice S&S ISA", "stocks_shares", alice);
  const auto bobs = isa("Bob Cash ISA", "cash", bob);
  // Amounts are in pence: 500000 is £5,000.
  const auto paid = make_transfer(db, current, cash, "2025-05-01", 500000);
  add(cash, "2025-06-01", 1234, "Interest");
  // Only the 10000 split to Household is new money; the 100 split to Interest is income.
  add_split(cash, "2025-07-01", 10100, {{"Interest", 100}, {"Household", 10000}});  // 100 income, 10000 new
  make_transfer(db, cash, shares, "2025-08-01", 200000);  // Alice to Alice: a transfer
  make_transfer(db, cash, bobs, "2025-09-01", 100000);    // Alice to Bob: Bob subscribes
  make_transfer(db, current, cash, "2026-04-06", 7000);   // the next tax year

  const IsaYear year = isa_year(db, 2025);
  // 500000 paid in plus 10000 from the split gives 510000. The 1234 of interest does not count,
  // and the money moved out to shares and to Bob does not reduce it.
  EXPECT_EQ(sub_of(year, cash).amount, 510000);
  EXPECT_EQ(sub_of(year, cash).transaction_ids.front(), paid.mirror_id);
  // Money moved between Alice's own ISAs is a transfer, not a subscription.
  EXPECT_EQ(sub_of(year, shares).amount, 0);
  // The money came from Alice's ISA, but Bob's account has a different owner, so the 100000 counts
  // as Bob's subscription.
  EXPECT_EQ(sub_of(year, bobs).amount, 100000);
  EXPECT_EQ(allowance_of(year, alice).adult_used, 510000);
  // The overall allowance is 2000000 (£20,000): 2000000 - 510000 = 1490000 left.
  EXPECT_EQ(allowance_of(year, alice).overall_left(), 2000000 - 510000);
  EXPECT_EQ(allowance_of(year, bob).overall_left(), 1900000);
  // 2026-04-06 is the first day of the 2026 tax year, so the 7000 counts there.
  EXPECT_EQ(allowance_of(isa_year(db, 2026), alice).adult_used, 7000);
}

TEST_F(Isa, AFlexibleIsaTakesMoneyBackWithinTheTaxYearButNotAcrossItsTurn) {
  const auto flexible = isa("Alice Flexible", "cash", alice, true);
  const auto fixed = isa("Bob Fixed", "cash", bob, false);
  for (const auto account : {flexible, fixed}) {
    make_transfer(db, current, account, "2025-04-10", 1000000);
    make_transfer(db, account, current, "2025-10-01", 300000);
    make_transfer(db, current, account, "2025-11-01", 400000);  // 300000 back, 100000 new
    make_transfer(db, account, current, "2026-04-05", 50000);   // the last day of 2025/26
    make_transfer(db, current, account, "2026-04-06", 50000);   // the first of 2026/27: new money
  }
  // For the flexible ISA, the 400000 paid back first replaces the 300000 withdrawn and counts only
  // 100000 as new: 1000000 + 100000 = 1100000.
  EXPECT_EQ(sub_of(isa_year(db, 2025), flexible).amount, 1100000);
  EXPECT_EQ(sub_of(isa_year(db, 2025), flexible).replaced, 300000);
  // For the fixed ISA, withdrawals restore nothing: 1000000 + 400000 = 1400000.
  EXPECT_EQ(sub_of(isa_year(db, 2025), fixed).amount, 1400000);
  // The 2026-04-05 withdrawal falls in the 2025 year, so the 50000 paid the next day cannot
  // replace it in either account.
  EXPECT_EQ(sub_of(isa_year(db, 2026), flexible).amount, 50000);
  EXPECT_EQ(sub_of(isa_year(db, 2026), fixed).amount, 50000);
}

TEST_F(Isa, AJuniorIsaAddsUpEveryRelativesPaymentsAgainstTheChildsOwnLimit) {
  const auto junior = isa("Charlie JISA", "junior", charlie);
  const auto grandma = create_account(db, "Grandma's gift account");
  make_transfer(db, current, junior, "2025-05-01", 400000);
  make_transfer(db, savings, junior, "2025-06-01", 300000);
  add(junior, "2025-12-25", 250000);  // cash handed in by an aunt
  make_transfer(db, grandma, junior, "2026-04-05", 1);

  const IsaYear year = isa_year(db, 2025);
  const IsaAllowance& a = allowance_of(year, charlie);
  EXPECT_TRUE(a.has_junior);
  // Every payer counts against Charlie: 400000 + 300000 + 250000 + 1 = 950001.
  EXPECT_EQ(a.junior_used, 950001);
  // -50001 means a junior limit of 900000 (£9,000).
  EXPECT_EQ(a.junior_left(), -50001);
  // Junior ISA money does not touch the adult allowance.
  EXPECT_EQ(a.adult_used, 0);
  EXPECT_TRUE(mentions(a.notes, "Junior ISA subscriptions for 2025/26 come to £9,500.01, £500.01 over"));
}

TEST_F(Isa, LifetimeIsaKeepsItsOwnLimitInsideTheAllowanceAndOnlyOnePerYear) {
  const auto first = isa("LISA one", "lifetime", alice);
  const auto second = isa("LISA two", "lifetime", alice);
  const auto cash = isa("Alice Cash ISA", "cash", alice);
  make_transfer(db, current, first, "2025-05-01", 300000);
  // The bonus is income, so this Lifetime ISA holds 300000 of subscriptions.
  add(first, "2025-06-01", 75000, "Other income");  // the government bonus
  make_transfer(db, current, cash, "2025-05-01", 1600000);

  // 1900000 already used leaves 100000 overall, and 300000 of the 400000 Lifetime limit leaves
  // 100000 too. So 100000 fits both, and 100001 breaks both, with the allowance warning first.
  EXPECT_TRUE(
      isa_payment_warnings(db, {.account_id = first, .date = "2025-07-01", .amount = 100000}).empty());
  const auto over = isa_payment_warnings(db, {.account_id = first, .date = "2025-07-01", .amount = 100001});
  ASSERT_EQ(over.size(), 2u);
  EXPECT_NE(over[0].find("over the £20,000.00 ISA allowance (£1,000.00 was left)"), std::string::npos)
      << over[0];
  EXPECT_NE(over[1].find("over the £4,000.00 Lifetime ISA limit"), std::string::npos) << over[1];

  // 100 fits both limits, so the only warning is for using a second Lifetime ISA in the same year.
  const auto again = isa_payment_warnings(db, {.account_id = second, .date = "2025-07-01", .amount = 100});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(again[0].find("already paid into another Lifetime ISA in 2025/26"), std::string::npos)
      << again[0];
  // The next tax year starts afresh.
  EXPECT_TRUE(isa_payment_warnings(db, {.account_id = second, .date = "2026-04-06", .amount = 100}).empty());
}

TEST_F(Isa, WarningsLookAtWhatTheEditedPaymentWouldChangeNotWhatItReplaces) {
  const auto cash = isa("Alice Cash ISA", "cash", alice);
  const auto shares = isa("Alice S&S ISA", "stocks_shares", alice);
  // Paying 2000000 in place of the existing 1900000 brings the total to exactly 2000000, which is
  // no warning.
  const auto pair = make_transfer(db, current, cash, "2025-05-01", 1900000);
  // Raising the same payment to £20,000 stays inside the allowance.
  EXPECT_TRUE(isa_payment_warnings(db, {.account_id = cash,
                                        .date = "2025-05-01",
                                        .amount = 2000000,
                                        .from_account_id = current,
                                        .replacing_transaction_id = pair.canonical_id})
                  .empty());
  // A new payment on top gives 1900000 + 100001 = 2000001, which is one warning.
  EXPECT_EQ(isa_payment_warnings(db, {.account_id = cash, .date = "2025-05-02", .amount = 100001}).size(),
            1u);
  // Moving money between one's own ISAs uses none of the allowance.
  EXPECT_TRUE(
      isa_payment_warnings(
          db, {.account_id = shares, .date = "2025-06-01", .amount = 1000000, .from_account_id = cash})
          .empty());
  // Money out, and an account that is no ISA, say nothing.
  EXPECT_TRUE(
      isa_payment_warnings(db, {.account_id = cash, .date = "2025-06-01", .amount = -5000000}).empty());
  // current is not an ISA, so it gets no warning.
  EXPECT_TRUE(
      isa_payment_warnings(db, {.account_id = current, .date = "2025-06-01", .amount = 5000000}).empty());
}

TEST_F(Isa, FromTheCashLimitsYearUnderSixtyFivesAreHeldToTheAnnouncedCashLimit) {
  const auto young = isa("Alice Cash ISA", "cash", alice);  // born 1980
  const auto older_person = add_person(db, {.name = "Dora", .date_of_birth = "1962-04-06"});
  const auto turning = add_person(db, {.name = "Ed", .date_of_birth = "1962-04-07"});
  const auto older = isa("Dora Cash ISA", "cash", older_person);
  const auto almost = isa("Ed Cash ISA", "cash", turning);
  const auto unknown = isa("Bob Cash ISA", "cash", bob);  // no date of birth
  for (const auto account : {young, older, almost, unknown})
    make_transfer(db, current, account, "2027-05-01", 1250000);

  const IsaYear year = isa_year(db, 2027);
  // Paying 1250000 against the cash limit leaves -50000, so the limit is 1200000 (£12,000).
  EXPECT_EQ(allowance_of(year, alice).cash_left(), std::optional<Pence>(-50000));
  // Dora turns 65 on 2027-04-06, the first day of the 2027 year, so she has no cash limit. Ed
  // turns 65 one day later, so he is held to it.
  EXPECT_EQ(allowance_of(year, older_person).cash_limit, std::nullopt);              // 65 on 6 April 2027
  EXPECT_EQ(allowance_of(year, turning).cash_limit, std::optional<Pence>(1200000));  // 65 a day later
  EXPECT_TRUE(mentions(allowance_of(year, bob).notes, "No date of birth for Bob"));
  // Alice has no cash limit in the 2026 year.
  EXPECT_EQ(allowance_of(isa_year(db, 2026), alice).cash_limit, std::nullopt);
  // Dora's 1250001 in total is within £20,000 and she has no cash limit, so she gets no warning.
  // Ed, already over his cash limit, gets one.
  const auto warned = isa_payment_warnings(db, {.account_id = older, .date = "2027-06-01", .amount = 1});
  EXPECT_TRUE(warned.empty());
  EXPECT_EQ(isa_payment_warnings(db, {.account_id = almost, .date = "2027-06-01", .amount = 1}).size(), 1u);
}

}  // namespace
}  // namespace hb::ledger
