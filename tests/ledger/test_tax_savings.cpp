// Savings interest against the tax-free amounts, and Gift Aid, checked
// against worked examples: HMRC's £16,000 of wages leaving £1,570 of the
// starting rate, £17,570 leaving none, £100 given at 45% giving £31.25 back.
#include <gtest/gtest.h>

#include "ledger/error.h"
#include "ledger/tags.h"
#include "ledger/tax_gift_aid.h"
#include "ledger/tax_savings.h"
#include "support/household_fixture.h"

namespace hb::ledger {
namespace {

using Savings = test::HouseholdLedger;

// Returns a reference into `year`, found by a linear scan of its people. A missing person throws,
// so the test fails rather than reading figures from nowhere. Callers that pass a temporary year
// copy the field out in the same statement.
const SavingsAllowance& of(const SavingsYear& year, std::int64_t person) {
  for (const auto& s : year.people) {
    if (s.person_id == person) return s;
  }
  throw std::runtime_error("no savings figures for the person");
}

// Each share is the total divided by the count, and the remainder goes one penny each to the
// earliest holders, so the shares always sum back to the total. For example, 100 over 3 is 33 each
// with 1 left over, which gives 34, 33, 33.
TEST(EqualShares, SplitEveryPennyWithTheOddOnesToTheFirstHolders) {
  EXPECT_EQ(equal_shares(101, 2), (std::vector<Pence>{51, 50}));
  EXPECT_EQ(equal_shares(100, 3), (std::vector<Pence>{34, 33, 33}));
  EXPECT_EQ(equal_shares(-101, 2), (std::vector<Pence>{-51, -50}));
  EXPECT_EQ(equal_shares(7, 1), (std::vector<Pence>{7}));
}

// The joint 10001 splits 5001 to Alice and 5000 to Bob. Alice's own 5000 on the last day of the
// year counts, and the 2026-04-06 row belongs to the next year. ISA interest stays out of every
// person's taxable figure but is still listed among the four lines, flagged is_isa.
TEST_F(Savings, TaxableInterestLeavesIsasOutAndSharesAJointAccountToThePenny) {
  const auto joint = held_by("Joint saver", {alice, bob});
  const auto own = held_by("Alice saver", {alice});
  const auto cash_isa = isa("Alice Cash ISA", "cash", alice);
  add(joint, "2025-06-30", 10001, "Interest");
  add(own, "2026-04-05", 5000, "Interest");
  add(own, "2026-04-06", 999999, "Interest");  // next tax year
  add(cash_isa, "2025-12-31", 7777, "Interest");
  add(savings, "2025-12-31", 300, "Interest");  // nobody holds it in a household of three

  const SavingsYear year = savings_year(db, 2025);
  EXPECT_EQ(of(year, alice).taxable_interest, 5001 + 5000);
  EXPECT_EQ(of(year, bob).taxable_interest, 5000);
  EXPECT_EQ(year.unassigned_interest, 300);
  ASSERT_EQ(year.interest.size(), 4u);
  Pence isa_interest = 0;
  for (const auto& line : year.interest) {
    if (line.is_isa) isa_interest += line.amount;
  }
  EXPECT_EQ(isa_interest, 7777);
}

// The cases reduce the 500000 starting rate by each penny of other income above 1257000: 1600000
// leaves 500000 - 343000 = 157000, and 1756999 leaves 1. Below 1257000 the rest of the personal
// allowance is left, 257000 for 1000000.
TEST_F(Savings, TheAllowanceFollowsTheBandAndTheStartingRateTheOtherIncome) {
  struct Case {
    const char* band;
    std::optional<Pence> other_income;
    Pence starting_rate;
    Pence personal_allowance_left;
    Pence psa;
  };
  const Case cases[] = {
      {"basic", 1600000, 157000, 0, 100000},  // HMRC's example: £16,000 of wages leaves £1,570
      {"basic", 1757000, 0, 0, 100000},       // exactly £17,570: none left
      {"basic", 1756999, 1, 0, 100000},      {"basic", 1000000, 500000, 257000, 100000},
      {"higher", 6000000, 0, 0, 50000},      {"additional", 20000000, 0, 0, 0},
      {"basic", std::nullopt, 0, 0, 100000},  // no estimate: the starting rate is not counted
  };
  const auto account = held_by("Alice saver", {alice});
  add(account, "2025-06-30", 120000, "Interest");
  for (const auto& c : cases) {
    edit_person(db, alice, {.name = "Alice", .tax_band = c.band, .other_income_pence = c.other_income});
    const SavingsAllowance s = of(savings_year(db, 2025), alice);
    EXPECT_EQ(s.starting_rate, c.starting_rate) << c.band << " " << c.other_income.value_or(-1);
    EXPECT_EQ(s.personal_allowance_left, c.personal_allowance_left) << c.other_income.value_or(-1);
    EXPECT_EQ(s.psa, c.psa) << c.band;
    // `left` can go negative: the additional case gives 0 + 0 + 0 - 120000.
    EXPECT_EQ(s.left, c.starting_rate + c.personal_allowance_left + c.psa - 120000) << c.band;
  }
}

TEST_F(Savings, InterestThatCrossesTheHigherRateThresholdWarnsOfTheSmallerAllowance) {
  const auto account = held_by("Alice saver", {alice});
  edit_person(db, alice, {.name = "Alice", .other_income_pence = 5000000});
  add(account, "2025-06-30", 27000, "Interest");  // to £50,270 exactly: still basic
  auto notes = of(savings_year(db, 2025), alice).notes;
  for (const auto& n : notes) EXPECT_EQ(n.find("higher-rate threshold"), std::string::npos) << n;
  // One more penny makes 5027001, past the threshold, so a note now warns of the smaller 50000
  // allowance.
  add(account, "2025-07-31", 1, "Interest");
  notes = of(savings_year(db, 2025), alice).notes;
  EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const std::string& n) {
    return n.find("over the higher-rate threshold of £50,270.00: the allowance would be £500.00") !=
           std::string::npos;
  }));
}

TEST_F(Savings, GiftAidGrossesUpReclaimsAndReliefFollowTheDonorsBand) {
  // With 2000 as the basic rate, gross is net times 100 / 80, rounded to the nearest penny with
  // halves going up.
  EXPECT_EQ(gift_aid_gross(10000, 2000), 12500);
  EXPECT_EQ(gift_aid_gross(1, 2000), 1);  // 1.25p rounds to 1p
  EXPECT_EQ(gift_aid_gross(2, 2000), 3);  // 2.5p rounds up

  const auto alices = held_by("Alice current", {alice});
  const auto bobs = held_by("Bob current", {bob});
  const auto joint = held_by("Joint current", {alice, bob});
  edit_person(db, alice, {.name = "Alice", .tax_band = "additional"});
  const auto hers = add(alices, "2025-06-01", -10000, "Gifts & charity");
  write_gift_aid_tags(db, hers, true, "  Oxfam ");
  write_gift_aid_tags(db, add(alices, "2026-04-06", -999900), true, "Next year");
  write_gift_aid_tags(db, add(bobs, "2026-04-05", -8000), true, "RNLI");
  write_gift_aid_tags(db, add(joint, "2025-09-01", -2000), true, "Shelter");
  add_tag(db, hers, "keep me");

  // The charity name comes back trimmed of its surrounding spaces, and only in-year donations are
  // counted.
  EXPECT_EQ(get_gift_aid(db, hers), (GiftAidRecord{true, "Oxfam"}));
  const auto year = gift_aid_year(db, 2025);
  ASSERT_EQ(year.size(), 3u);
  EXPECT_EQ(year[0].person, "Alice");
  EXPECT_EQ(year[0].net, 10000);
  EXPECT_EQ(year[0].gross, 12500);
  // The charity's claim is gross less net. Relief is gross times the donor's rate above 20%: 12500
  // x 25% = 3125.
  EXPECT_EQ(year[0].charity_claim, 2500);
  EXPECT_EQ(year[0].relief, 3125);  // £100 at 45%: £31.25
  EXPECT_EQ(year[1].person, "Bob");
  EXPECT_EQ(year[1].relief, 2000);  // £80 gives £100 gross, 20% of it at 40%
  // The joint account's donation belongs to no single donor, so it gets no relief.
  EXPECT_EQ(year[2].person, "Not assigned");
  EXPECT_EQ(year[2].net, 2000);
  EXPECT_EQ(year[2].relief, 0);

  // Turning Gift Aid off removes only its own tags, and turning it on with a blank charity name
  // throws.
  write_gift_aid_tags(db, hers, false);
  EXPECT_EQ(get_gift_aid(db, hers), GiftAidRecord{});
  EXPECT_EQ(get_tags(db, hers), (std::vector<std::string>{"keep me"}));
  EXPECT_THROW(write_gift_aid_tags(db, hers, true, "  "), Error);
}

}  // namespace
}  // namespace hb::ledger
