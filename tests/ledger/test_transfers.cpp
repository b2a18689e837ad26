/*
 * Exercises transfer pairs. make_transfer writes a canonical leg in the source account and a
 * mirror leg in the other, and both legs carry the canonical id as transfer_id;
 * promote_to_transfer turns an existing row into the canonical leg. Each leg is signed in its own
 * account's frame, where a positive amount on a liability raises the debt. _uniform_value flips
 * liability amounts so that transfer_net_zero can check that the legs cancel. apply_edit,
 * apply_void and apply_void_many keep both legs together, and temporary triggers that abort a
 * chosen write show a failed pair change rolled back whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "support/fixture_ledger.h"

using namespace hb::ledger;
using hb::Pence;
using hb::test::error_of;
using hb::test::FixtureLedger;

namespace {

using Ids = std::vector<std::int64_t>;

// Dereferences without a check, so it is only given ids that exist.
Pence amount(FixtureLedger& l, std::int64_t id) { return get_transaction(*l, id)->amount_pence; }

// Makes the next write that matches `when` fail, so a test can see a pair
// rolled back whole after its first leg was written.
void fail_writes_where(FixtureLedger& l, const std::string& event, const std::string& when) {
  // The trigger lives only on this connection. Because its name is fixed, a test drops it before
  // injecting another.
  l->exec("CREATE TEMP TRIGGER hb_test_fail " + event + " ON transactions WHEN " + when +
          " BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
}

}  // namespace

TEST(Transfers, SignRules) {
  // On an asset, money in is +1 and money out is -1; a liability reverses both.
  EXPECT_EQ(mirror_sign(false, Direction::in), 1);
  EXPECT_EQ(mirror_sign(false, Direction::out), -1);
  EXPECT_EQ(mirror_sign(true, Direction::in), -1);
  EXPECT_EQ(mirror_sign(true, Direction::out), 1);
  // _uniform_value negates only liability amounts, putting every leg into one shared frame.
  EXPECT_EQ(_uniform_value(-4000, false), -4000);
  EXPECT_EQ(_uniform_value(-4000, true), 4000);
}

TEST(Transfers, WorkedPairsFor25000) {
  FixtureLedger l;
  const auto card_b = create_account(*l, "Store Card", {.kind = "store", .is_liability = true});
  const struct {
    const char* what;
    std::int64_t from, to;
    Pence from_amount, to_amount;
  } cases[] = {
      {"current to savings", l.current, l.savings, -25000, 25000},
      {"current to card", l.current, l.card, -25000, -25000},
      {"drawing the loan", l.loan, l.current, 25000, 25000},
      {"card to card", l.card, card_b, 25000, -25000},
  };
  for (const auto& c : cases) {
    // The canonical leg always sits in the from account and the category goes on it alone. Current
    // to card gives -25000 and -25000, which are -25000 and +25000 in the shared frame, so they
    // cancel.
    const auto pair = make_transfer(*l, c.from, c.to, "2026-03-01", 25000, {.category_id = l.utilities});
    const auto from = *get_transaction(*l, pair.canonical_id);
    const auto to = *get_transaction(*l, pair.mirror_id);
    EXPECT_EQ(from.account_id, c.from) << c.what;
    EXPECT_EQ(to.account_id, c.to) << c.what;
    EXPECT_EQ(from.amount_pence, c.from_amount) << c.what;
    EXPECT_EQ(to.amount_pence, c.to_amount) << c.what;
    EXPECT_EQ(from.transfer_id, pair.canonical_id) << c.what;
    EXPECT_EQ(to.transfer_id, pair.canonical_id) << c.what;
    EXPECT_EQ(from.category_id, l.utilities) << c.what;  // the from side only
    EXPECT_FALSE(to.category_id) << c.what;
    EXPECT_EQ(from.status, "normal");
    EXPECT_EQ(to.status, "normal");
    EXPECT_EQ(to.date, "2026-03-01");
    EXPECT_TRUE(transfer_net_zero(*l, pair.canonical_id)) << c.what;
  }
}

TEST(Transfers, PayingTheCardLowersWhatIsOwed) {
  FixtureLedger l;
  // The card opens owing 60000, so paying 25000 leaves 35000 in balance_map. account_balance_pence
  // counts only the rows: -25000 on each side.
  l.set_opening(l.card, 60000);
  const auto net_before = totals(*l).net;
  const auto pair = make_transfer(*l, l.current, l.card, "2026-03-01", 25000,
                                  {.memo_from = "Transfer to Credit Card",
                                   .memo_to = "Transfer from Current Account",
                                   .payee_id = l.tesco});
  EXPECT_EQ(balance_map(*l).at(l.card), 35000);
  EXPECT_EQ(account_balance_pence(*l, l.card), -25000);  // without the opening balance
  EXPECT_EQ(account_balance_pence(*l, l.current), -25000);
  EXPECT_EQ(account_balance_pence(*l, l.mortgage), 0);
  // Moving money between own accounts leaves net worth unchanged. Each leg takes its own memo, and
  // the payee goes on the canonical leg only.
  EXPECT_EQ(totals(*l).net, net_before);  // moving money between own accounts creates no value
  EXPECT_EQ(get_transaction(*l, pair.canonical_id)->memo,
            std::optional<std::string>("Transfer to Credit Card"));
  EXPECT_EQ(get_transaction(*l, pair.mirror_id)->memo,
            std::optional<std::string>("Transfer from Current Account"));
  EXPECT_EQ(get_transaction(*l, pair.canonical_id)->payee_id, l.tesco);
  EXPECT_FALSE(get_transaction(*l, pair.mirror_id)->payee_id);
}

TEST(Transfers, MakeRefusalsWriteNothing) {
  FixtureLedger l;
  const struct {
    std::int64_t from, to;
    const char* date;
    Pence amount;
    const char* message;
  } cases[] = {
      {l.current, l.current, "2026-01-01", 100, "a transfer must involve two different accounts"},
      {l.current, l.savings, "2026-01-01", 0, "transfer amount must be a positive integer of pence"},
      {l.current, l.savings, "2026-01-01", -100, "transfer amount must be a positive integer of pence"},
      {l.current, l.savings, "", 100, "date is required (YYYY-MM-DD)"},
      {l.current, l.savings, "2026-02-30", 100, "date must be YYYY-MM-DD, got '2026-02-30'"},
      {998, 999, "2026-01-01", 100, "no such account id=998"},
      {l.current, 999, "2026-01-01", 100, "no such account id=999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { (void)make_transfer(*l, c.from, c.to, c.date, c.amount); }), c.message);
  }
  EXPECT_EQ(l.count("transactions"), 0);
}

TEST(Transfers, BothLegsOrNeither) {
  FixtureLedger l;
  // The mirror leg is the insert that carries a transfer id from the start.
  fail_writes_where(l, "BEFORE INSERT", "NEW.transfer_id IS NOT NULL");
  EXPECT_THROW((void)make_transfer(*l, l.current, l.savings, "2026-01-01", 100), std::exception);
  // The aborted mirror insert takes the canonical leg with it, so no rows remain.
  EXPECT_EQ(l.count("transactions"), 0);

  const auto plain = add_transaction(*l, l.current, "2026-01-01", -100);
  EXPECT_THROW((void)promote_to_transfer(*l, plain, l.savings), std::exception);
  // The failed promotion leaves the plain row without a transfer_id.
  EXPECT_FALSE(get_transaction(*l, plain)->transfer_id);
  EXPECT_EQ(l.count("transactions"), 1);
  l->exec("DROP TRIGGER hb_test_fail");

  const auto pair = make_transfer(*l, l.current, l.savings, "2026-01-02", 100);
  // The partner is written second; when it fails, the first leg's change goes too.
  fail_writes_where(
      l, "BEFORE UPDATE",
      "NEW.id = " + std::to_string(pair.mirror_id) + " AND NEW.amount_pence <> OLD.amount_pence");
  EXPECT_THROW((void)apply_edit(*l, pair.canonical_id, {.amount_pence = 900}), std::exception);
  // After the aborted 900 edit, current to savings still holds -100 and 100.
  EXPECT_EQ(amount(l, pair.canonical_id), -100);
  EXPECT_EQ(amount(l, pair.mirror_id), 100);
  l->exec("DROP TRIGGER hb_test_fail");

  fail_writes_where(l, "BEFORE UPDATE",
                    "NEW.id = " + std::to_string(pair.canonical_id) + " AND NEW.status = 'void'");
  // Voiding through the mirror writes the mirror first and the canonical leg second. The
  // canonical's aborted void therefore undoes the mirror's too.
  EXPECT_THROW((void)apply_void(*l, pair.mirror_id), std::exception);
  EXPECT_FALSE(get_transaction(*l, pair.mirror_id)->is_void());
}

TEST(Transfers, AmountEditThroughEitherLegUsesMagnitude) {
  FixtureLedger l;
  for (const bool through_mirror : {false, true}) {
    for (const Pence given : {-30000, 30000}) {
      const auto pair = make_transfer(*l, l.current, l.card, "2026-03-01", 25000);
      const auto leg = through_mirror ? pair.mirror_id : pair.canonical_id;
      const auto other = through_mirror ? pair.canonical_id : pair.mirror_id;
      // Whichever leg is edited and whichever sign is given, only the magnitude is used. Both legs
      // of current to card become -30000, and the ids return edited leg first.
      EXPECT_EQ(apply_edit(*l, leg, {.amount_pence = given}), (Ids{leg, other}));
      EXPECT_EQ(amount(l, pair.canonical_id), -30000);
      EXPECT_EQ(amount(l, pair.mirror_id), -30000);
      EXPECT_TRUE(transfer_net_zero(*l, pair.canonical_id));
    }
  }
}

TEST(Transfers, APairKeepsItsDirectionWhenALiabilityTickChanges) {
  FixtureLedger l;
  const auto family = create_account(*l, "Family Loan", {.kind = "loan"});
  const auto pocket = create_account(*l, "Pocket", {.kind = "cash"});
  // Money left the family loan for the current account; a receipt into the
  // pocket was later made a transfer from the current account.
  const auto made = make_transfer(*l, family, l.current, "2026-03-01", 25000);
  const auto receipt = add_transaction(*l, pocket, "2026-03-01", 4000);
  const auto promoted = promote_to_transfer(*l, receipt, l.current);
  // The promoted receipt's mirror is money out of the current account.
  ASSERT_EQ(amount(l, promoted.mirror_id), -4000);

  // Both accounts start as assets, so the made pair holds -25000 in the family loan. Once the
  // ticks are set, each pair keeps its direction and each leg is re-signed in its account's
  // present frame. The loan's leg therefore turns from -25000 to +30000, debt up.
  edit_account(*l, family, {.is_liability = true});
  edit_account(*l, pocket, {.is_liability = true});
  const struct {
    const char* what;
    TransferPair pair;
    std::int64_t edited;
    Pence canonical, mirror;
  } cases[] = {
      // Out of the loan (debt up), into the current account.
      {"made pair, through the canonical leg", made, made.canonical_id, 30000, 30000},
      {"made pair, through the mirror leg", made, made.mirror_id, 31000, 31000},
      // Into the pocket (now read in the debt frame), out of the current account.
      {"promoted money-in row", promoted, promoted.canonical_id, -5000, -5000},
  };
  for (const auto& c : cases) {
    (void)apply_edit(*l, c.edited, {.amount_pence = c.canonical});
    EXPECT_EQ(amount(l, c.pair.canonical_id), c.canonical) << c.what;
    EXPECT_EQ(amount(l, c.pair.mirror_id), c.mirror) << c.what;
    EXPECT_TRUE(transfer_net_zero(*l, c.pair.canonical_id)) << c.what;
  }
}

TEST(Transfers, PairEditDatePayeeCategory) {
  FixtureLedger l;
  // Current to mortgage pays down a liability, so both legs read -80000.
  const auto pair = make_transfer(*l, l.current, l.mortgage, "2026-03-01", 80000);
  // Through the mirror leg, payee and category still land on the canonical leg only.
  EXPECT_EQ(
      apply_edit(*l, pair.mirror_id, {.date = "2026-03-02", .payee_id = l.tesco, .category_id = l.utilities}),
      (Ids{pair.mirror_id, pair.canonical_id}));
  const auto canonical = *get_transaction(*l, pair.canonical_id);
  const auto mirror = *get_transaction(*l, pair.mirror_id);
  EXPECT_EQ(canonical.date, "2026-03-02");
  EXPECT_EQ(mirror.date, "2026-03-02");
  EXPECT_EQ(canonical.payee_id, l.tesco);
  EXPECT_EQ(canonical.category_id, l.utilities);
  EXPECT_FALSE(mirror.payee_id);
  EXPECT_FALSE(mirror.category_id);
  // An empty edit of a pair still returns both ids.
  EXPECT_EQ(apply_edit(*l, pair.canonical_id, {}), (Ids{pair.canonical_id, pair.mirror_id}));

  // apply_edit words its unknown-id error differently from edit_transaction.
  EXPECT_EQ(error_of([&] { (void)apply_edit(*l, 999, {}); }), "no such transaction id=999");
  EXPECT_EQ(error_of([&] { (void)apply_edit(*l, pair.mirror_id, {.amount_pence = 0}); }),
            "transfer amount must be non-zero");
  // An amount sent with a bad date is refused as a whole: the amounts stay -80000 and the date
  // stays 2026-03-02.
  EXPECT_EQ(error_of([&] { (void)apply_edit(*l, pair.mirror_id, {.amount_pence = 5, .date = "2026-3-2"}); }),
            "date must be YYYY-MM-DD, got '2026-3-2'");
  EXPECT_EQ(amount(l, pair.canonical_id), -80000);
  EXPECT_EQ(amount(l, pair.mirror_id), -80000);
  EXPECT_EQ(get_transaction(*l, pair.mirror_id)->date, "2026-03-02");
}

TEST(Transfers, PairEditOfPlainRow) {
  FixtureLedger l;
  const auto plain = add_transaction(*l, l.current, "2026-01-01", -100);
  // With nothing given, a plain row returns no ids, whereas edit_transaction returns the row's id.
  EXPECT_EQ(apply_edit(*l, plain, {}), Ids{});
  EXPECT_EQ(apply_edit(*l, plain, {.amount_pence = 250, .category_id = l.groceries}), Ids{plain});
  // A plain row keeps the sign as given, with no frame change.
  EXPECT_EQ(amount(l, plain), 250);  // a plain row keeps the sign given
  EXPECT_EQ(get_transaction(*l, plain)->category_id, l.groceries);
  // The row rules hold on this road too.
  EXPECT_EQ(error_of([&] { (void)apply_edit(*l, plain, {.amount_pence = 0}); }),
            "amount_pence must be a non-zero integer");
  EXPECT_EQ(error_of([&] { (void)apply_edit(*l, plain, {.date = "31/01/2026"}); }),
            "date must be YYYY-MM-DD, got '31/01/2026'");
  EXPECT_EQ(get_transaction(*l, plain)->date, "2026-01-01");
}

TEST(Transfers, MissingPartnerIsReportedCorrupt) {
  FixtureLedger l;
  const auto pair = make_transfer(*l, l.current, l.savings, "2026-01-01", 100);
  // Deleting the mirror by raw SQL leaves an orphan. Lookups find no partner, an amount edit is
  // refused as corrupt, and a void goes through on the one leg left.
  l->exec("DELETE FROM transactions WHERE id = " + std::to_string(pair.mirror_id));
  EXPECT_FALSE(get_transfer_partner(*l, pair.canonical_id));
  EXPECT_EQ(error_of([&] { (void)apply_edit(*l, pair.canonical_id, {.amount_pence = 5}); }),
            "transfer id=" + std::to_string(pair.canonical_id) + " is missing a leg (corrupt)");
  EXPECT_EQ(apply_void(*l, pair.canonical_id), Ids{pair.canonical_id});  // voids what is there
  EXPECT_FALSE(transfer_net_zero(*l, pair.canonical_id));
}

TEST(Transfers, PartnerLookup) {
  FixtureLedger l;
  const auto pair = make_transfer(*l, l.current, l.savings, "2026-01-01", 100);
  const auto plain = add_transaction(*l, l.current, "2026-01-01", -100);
  EXPECT_EQ(get_transfer_partner(*l, pair.canonical_id)->id, pair.mirror_id);
  // The lookup works from either leg.
  EXPECT_EQ(get_transfer_partner(*l, pair.mirror_id)->id, pair.canonical_id);
  EXPECT_FALSE(get_transfer_partner(*l, plain));
  EXPECT_FALSE(get_transfer_partner(*l, 999));
}

TEST(Transfers, VoidingOneLegVoidsThePair) {
  FixtureLedger l;
  const auto pair = make_transfer(*l, l.current, l.card, "2026-03-01", 25000);
  EXPECT_EQ(apply_void(*l, pair.mirror_id), (Ids{pair.mirror_id, pair.canonical_id}));
  EXPECT_TRUE(get_transaction(*l, pair.canonical_id)->is_void());
  EXPECT_TRUE(get_transaction(*l, pair.mirror_id)->is_void());
  // With updated_at backdated, the repeated void returns the same ids but rewrites nothing.
  l->exec("UPDATE transactions SET updated_at = '2000-01-01 00:00:00'");
  EXPECT_EQ(apply_void(*l, pair.mirror_id),
            (Ids{pair.mirror_id, pair.canonical_id}));  // again: nothing changes
  EXPECT_EQ(get_transaction(*l, pair.canonical_id)->updated_at, "2000-01-01 00:00:00");
  // A voided pair no longer counts as net zero, and with its legs void the current balance returns
  // to 0.
  EXPECT_FALSE(transfer_net_zero(*l, pair.canonical_id));
  EXPECT_EQ(account_balance_pence(*l, l.current), 0);
  EXPECT_EQ(error_of([&] { (void)apply_void(*l, 999); }), "no such transaction id=999");
}

TEST(Transfers, VoidMany) {
  FixtureLedger l;
  const auto pair = make_transfer(*l, l.current, l.card, "2026-03-01", 25000);
  const auto plain = add_transaction(*l, l.current, "2026-01-01", -100);
  const auto other = add_transaction(*l, l.current, "2026-01-02", -200);
  const auto later = add_transaction(*l, l.current, "2026-01-03", -300);
  const Ids both_legs{pair.canonical_id, pair.mirror_id};
  // The count is the distinct rows reached, partners included and already-void rows counted: both
  // legs give 2, a duplicated id gives 1, and plain plus one leg gives 1 + 2 = 3.
  EXPECT_EQ(apply_void_many(*l, both_legs), 2);
  EXPECT_EQ(apply_void_many(*l, Ids{plain, plain}), 1);
  EXPECT_EQ(apply_void_many(*l, Ids{plain, pair.mirror_id}), 3);
  EXPECT_EQ(apply_void_many(*l, Ids{}), 0);

  // An unknown id stops the run; the voids before it stay.
  EXPECT_EQ(error_of([&] {
              (void)apply_void_many(*l, Ids{other, 999, later});
            }),
            "no such transaction id=999");
  // `other` was voided before 999 stopped the run, and `later` was never reached.
  EXPECT_TRUE(get_transaction(*l, other)->is_void());
  EXPECT_FALSE(get_transaction(*l, later)->is_void());
}

TEST(Transfers, PromotionMirrorsTheHeldValue) {
  FixtureLedger l;
  const struct {
    const char* what;
    std::int64_t account, target;
    Pence row, mirror;
  } cases[] = {
      {"current spending to the card", l.current, l.card, -4000, -4000},
      {"savings receipt from current", l.savings, l.current, 4000, -4000},
      {"card spending from savings", l.card, l.savings, 4000, 4000},
      {"card refund to the loan", l.card, l.loan, -4000, 4000},
  };
  for (const auto& c : cases) {
    // The promoted row keeps its amount and becomes the canonical leg, while the mirror takes the
    // value that cancels it in the shared frame. Card spending of 4000 is -4000 there, so savings
    // gets +4000. A card refund of -4000 is +4000, so the loan gets +4000, debt up.
    const auto row = add_transaction(*l, c.account, "2026-02-14", c.row,
                                     {.payee_id = l.tesco, .category_id = l.groceries, .memo = "shop"});
    const auto pair = promote_to_transfer(*l, row, c.target);
    EXPECT_EQ(pair, (TransferPair{row, pair.mirror_id})) << c.what;
    const auto promoted = *get_transaction(*l, row);
    const auto mirror = *get_transaction(*l, pair.mirror_id);
    EXPECT_EQ(promoted.amount_pence, c.row) << c.what;
    EXPECT_EQ(promoted.transfer_id, row);
    EXPECT_EQ(promoted.payee_id, l.tesco);
    EXPECT_EQ(promoted.category_id, l.groceries);
    EXPECT_EQ(mirror.account_id, c.target);
    EXPECT_EQ(mirror.amount_pence, c.mirror) << c.what;
    EXPECT_EQ(mirror.transfer_id, row);
    EXPECT_EQ(mirror.date, "2026-02-14");
    // The mirror copies date and memo, but payee and category stay on the promoted row.
    EXPECT_EQ(mirror.memo, std::optional<std::string>("shop"));
    EXPECT_FALSE(mirror.payee_id);
    EXPECT_FALSE(mirror.category_id);
    EXPECT_TRUE(transfer_net_zero(*l, row)) << c.what;
  }
}

TEST(Transfers, PromotionRefusals) {
  FixtureLedger l;
  const auto plain = add_transaction(*l, l.current, "2026-01-01", -100);
  const auto dropped = add_transaction(*l, l.current, "2026-01-01", -100);
  (void)void_transaction(*l, dropped);
  const auto pair = make_transfer(*l, l.current, l.savings, "2026-01-01", 100);
  const struct {
    std::int64_t row, target;
    std::string message;
  } cases[] = {
      {999, l.savings, "no transaction with id 999"},
      {pair.mirror_id, l.card,
       "transaction is already a transfer leg — edits to a pair go through apply_edit"},
      {dropped, l.savings, "a void transaction cannot be made into a transfer"},
      {plain, l.current, "a transfer must involve two different accounts"},
      {plain, 999, "no such account id=999"},
  };
  // Each refusal is checked against an unchanged row count and the plain row's still-missing
  // transfer_id.
  const auto before = l.count("transactions");
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { (void)promote_to_transfer(*l, c.row, c.target); }), c.message);
  }
  EXPECT_EQ(l.count("transactions"), before);
  EXPECT_FALSE(get_transaction(*l, plain)->transfer_id);
}

TEST(Transfers, AmountEditOfPromotedMoneyInKeepsDirections) {
  FixtureLedger l;
  // Money came in to savings; promoted, the canonical leg is the receiving side.
  const auto row = add_transaction(*l, l.savings, "2026-02-14", 4000);
  const auto pair = promote_to_transfer(*l, row, l.current);
  (void)apply_edit(*l, pair.mirror_id, {.amount_pence = -5000});
  // Editing the mirror to -5000 keeps savings as the receiving side: 5000 in, and 5000 out of
  // current.
  EXPECT_EQ(amount(l, row), 5000);
  EXPECT_EQ(amount(l, pair.mirror_id), -5000);
  EXPECT_TRUE(transfer_net_zero(*l, row));

  // The same with a liability receiving: a card refund promoted from the current account.
  const auto refund = add_transaction(*l, l.card, "2026-02-15", -1500);  // debt down: money in to the card
  const auto card_pair = promote_to_transfer(*l, refund, l.current);
  EXPECT_EQ(amount(l, card_pair.mirror_id), -1500);
  (void)apply_edit(*l, refund, {.amount_pence = 2000});
  // The positive 2000 is taken as a magnitude, so the refund stays debt down at -2000 and current
  // pays -2000.
  EXPECT_EQ(amount(l, refund), -2000);
  EXPECT_EQ(amount(l, card_pair.mirror_id), -2000);
  EXPECT_TRUE(transfer_net_zero(*l, refund));
}
