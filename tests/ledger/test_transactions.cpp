/*
 * Exercises single-row transactions: add_transaction writes a plain row or one split into parts,
 * edit_transaction writes only the fields it is given, void and delete retire rows, and
 * account_register lists an account's rows with a running balance. Every test starts from a fresh
 * FixtureLedger and takes its accounts, payees and categories from it. error_of turns a thrown
 * error into its message, so each refusal is matched by exact text, and row counts afterwards show
 * that a refused call left nothing behind. Successful edits and deletes that reach a transfer leg
 * act on the pair and return both leg ids.
 */
#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "support/fixture_ledger.h"

using namespace hb::ledger;
using hb::test::error_of;
using hb::test::FixtureLedger;

namespace {

using Ids = std::vector<std::int64_t>;

// Compares parts by position, category then amount. The size ASSERT ends the helper before the
// loop could index past the shorter list.
void expect_splits(const std::vector<Split>& got, const std::vector<Split>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].category_id, want[i].category_id) << i;
    EXPECT_EQ(got[i].amount_pence, want[i].amount_pence) << i;
  }
}

}  // namespace

// A plain row starts as normal and uncleared, with no transfer or import link.
TEST(Transactions, AddsPlainAndSplitRows) {
  FixtureLedger l;
  const auto plain = add_transaction(*l, l.current, "2026-03-30", 250000,
                                     {.payee_id = l.employer, .category_id = l.salary, .memo = "Pay"});
  const auto t = *get_transaction(*l, plain);
  EXPECT_EQ(t.account_id, l.current);
  EXPECT_EQ(t.date, "2026-03-30");
  EXPECT_EQ(t.amount_pence, 250000);
  EXPECT_EQ(t.payee_id, l.employer);
  EXPECT_EQ(t.category_id, l.salary);
  EXPECT_EQ(t.memo, std::optional<std::string>("Pay"));
  EXPECT_EQ(t.status, "normal");
  EXPECT_FALSE(t.cleared);
  EXPECT_FALSE(t.transfer_id);
  EXPECT_FALSE(t.import_id);

  const auto split = add_transaction(*l, l.current, "2026-03-31", -4599,
                                     {.splits = {{l.groceries, -3000}, {l.household, -1599}}});
  // Given parts, the row's single category stays empty and its parts come back in the order given,
  // while a plain row has none.
  EXPECT_FALSE(get_transaction(*l, split)->category_id);
  expect_splits(get_splits(*l, split), {{l.groceries, -3000}, {l.household, -1599}});
  EXPECT_TRUE(get_splits(*l, plain).empty());
}

TEST(Transactions, AddRefusalsWriteNothing) {
  FixtureLedger l;
  const struct {
    std::int64_t account;
    const char* date;
    hb::Pence amount;
    NewTransaction options;
    const char* message;
  } cases[] = {
      {999, "2026-01-01", 100, {}, "no account with id 999"},
      {0, "2026-01-01", 0, {}, "amount_pence must be a non-zero integer"},
      // The one value with no negation could never be shown or moved in the held frame.
      {0, "2026-01-01", INT64_MIN, {}, "bad amount: '-£92,233,720,368,547,758.08'"},
      {0, "", 0, {}, "date is required (YYYY-MM-DD)"},  // the date is checked before the amount
      {0,
       "2026-01-01",
       -4599,
       {.splits = {{0, -3000}, {0, -1500}}},
       "splits must sum to the transaction amount"},
      {0,
       "2026-01-01",
       -4599,
       {.category_id = 1, .splits = {{0, -4599}}},
       "a split transaction cannot also carry a single category"},
  };
  for (const auto& c : cases) {
    // In the table, account 0 means l.current and every part's category becomes l.groceries here,
    // so the split cases differ only in amounts and in the single category.
    NewTransaction options = c.options;
    for (auto& s : options.splits) s.category_id = l.groceries;
    const auto account = c.account ? c.account : l.current;
    EXPECT_EQ(error_of([&] { (void)add_transaction(*l, account, c.date, c.amount, options); }), c.message);
  }
  // No refused call reaches either table, not even the parts of a split row.
  EXPECT_EQ(l.count("transactions"), 0);
  EXPECT_EQ(l.count("tx_splits"), 0);
}

TEST(Transactions, DateRule) {
  FixtureLedger l;
  for (const char* good : {"2024-02-29", "2026-12-31", "2026-01-01"}) {
    const auto id = add_transaction(*l, l.cash, good, -1);
    EXPECT_EQ(get_transaction(*l, id)->date, good);
  }
  // The refused dates cover a non-leap 29 February, impossible months and days, missing or
  // unpadded separators, week notation, surrounding spaces, slashes and year 0000. Each one is
  // quoted back in the message.
  for (const char* bad : {"2026-02-29", "2026-13-01", "2026-04-31", "2026-00-10", "20260131", "2026-1-5",
                          "2026-W05-1", " 2026-01-01", "2026-01-01 ", "2026/01/01", "0000-01-01"}) {
    EXPECT_EQ(error_of([&] { (void)add_transaction(*l, l.cash, bad, -1); }),
              "date must be YYYY-MM-DD, got '" + std::string(bad) + "'");
  }
  // An empty date gets its own message instead of the format one, and only the three good dates
  // were written.
  EXPECT_EQ(error_of([&] { require_valid_date(""); }), "date is required (YYYY-MM-DD)");
  EXPECT_EQ(l.count("transactions"), 3);
}

TEST(Transactions, EditChangesOnlyGivenFields) {
  FixtureLedger l;
  const auto id = add_transaction(*l, l.current, "2026-01-05", -1200,
                                  {.payee_id = l.tesco, .category_id = l.groceries, .memo = "old"});
  // Backdating updated_at makes any write visible. An empty edit returns the id but leaves the
  // stamp, while a memo edit renews the stamp and leaves every other field alone.
  l->exec("UPDATE transactions SET updated_at = '2000-01-01 00:00:00'");

  EXPECT_EQ(edit_transaction(*l, id, {}), Ids{id});
  EXPECT_EQ(get_transaction(*l, id)->updated_at, "2000-01-01 00:00:00");  // nothing given, nothing written

  EXPECT_EQ(edit_transaction(*l, id, {.memo = "new"}), Ids{id});
  auto t = *get_transaction(*l, id);
  EXPECT_EQ(t.memo, std::optional<std::string>("new"));
  EXPECT_NE(t.updated_at, "2000-01-01 00:00:00");
  EXPECT_EQ(t.date, "2026-01-05");
  EXPECT_EQ(t.amount_pence, -1200);
  EXPECT_EQ(t.payee_id, l.tesco);
  EXPECT_EQ(t.category_id, l.groceries);

  (void)edit_transaction(*l, id,
                         {.date = "2026-02-01",
                          .amount_pence = 3400,
                          .payee_id = l.employer,
                          .category_id = l.salary,
                          .memo = ""});
  t = *get_transaction(*l, id);
  EXPECT_EQ(t.date, "2026-02-01");
  EXPECT_EQ(t.amount_pence, 3400);
  EXPECT_EQ(t.payee_id, l.employer);
  EXPECT_EQ(t.category_id, l.salary);
  // An empty memo is stored as an empty string, not turned into a null.
  EXPECT_EQ(t.memo, std::optional<std::string>(""));
}

TEST(Transactions, EditRefusalsChangeNothing) {
  FixtureLedger l;
  const auto id = add_transaction(*l, l.current, "2026-01-05", -1200, {.memo = "keep"});
  const auto split = add_transaction(*l, l.current, "2026-01-06", -4599,
                                     {.splits = {{l.groceries, -3000}, {l.household, -1599}}});
  // Most cases also carry a memo, so a partly applied edit would show as a changed memo below. An
  // empty parts list sums to zero and fails against -1200.
  const struct {
    std::int64_t row;
    TransactionEdit edit;
    const char* message;
  } cases[] = {
      {999, {.memo = "x"}, "no transaction with id 999"},
      {id, {.date = "", .memo = "x"}, "date is required (YYYY-MM-DD)"},
      {id, {.date = "2026-02-30", .memo = "x"}, "date must be YYYY-MM-DD, got '2026-02-30'"},
      {id, {.amount_pence = 0, .memo = "x"}, "amount_pence must be a non-zero integer"},
      {id, {.memo = "x", .splits = std::vector<Split>{}}, "splits must sum to the transaction amount"},
      {id, {.splits = std::vector<Split>{{1, -1000}}}, "splits must sum to the transaction amount"},
      {id,
       {.amount_pence = -1000, .splits = std::vector<Split>{{1, -1200}}},
       "splits must sum to the transaction amount"},
      // The stored parts of a split row must keep accounting for its amount,
      // and it cannot take a single category beside them.
      {split, {.amount_pence = -5000}, "splits must sum to the transaction amount"},
      {split, {.category_id = 1}, "a split transaction cannot also carry a single category"},
      {split,
       {.category_id = 1, .splits = std::vector<Split>{{1, -4599}}},
       "a split transaction cannot also carry a single category"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { (void)edit_transaction(*l, c.row, c.edit); }), c.message);
  }
  const auto t = *get_transaction(*l, id);
  EXPECT_EQ(t.memo, std::optional<std::string>("keep"));
  EXPECT_EQ(t.amount_pence, -1200);
  EXPECT_EQ(get_transaction(*l, split)->amount_pence, -4599);
  EXPECT_FALSE(get_transaction(*l, split)->category_id);
  EXPECT_EQ(get_splits(*l, split).size(), 2u);
}

// Each edit that gives parts replaces the whole stored set instead of adding to it.
TEST(Transactions, EditReplacesParts) {
  FixtureLedger l;
  const auto split = add_transaction(*l, l.current, "2026-01-06", -4599,
                                     {.splits = {{l.groceries, -3000}, {l.household, -1599}}});
  // Parts are checked against the stored amount when none is given...
  (void)edit_transaction(*l, split, {.splits = std::vector<Split>{{l.household, -4599}}});
  expect_splits(get_splits(*l, split), {{l.household, -4599}});
  // ...and against the new amount when one is.
  (void)edit_transaction(
      *l, split,
      {.amount_pence = -5000, .splits = std::vector<Split>{{l.utilities, -1000}, {l.groceries, -4000}}});
  expect_splits(get_splits(*l, split), {{l.utilities, -1000}, {l.groceries, -4000}});
  EXPECT_EQ(get_transaction(*l, split)->amount_pence, -5000);
  // An unchanged amount on a split row (the edit dialog always sends one) is accepted.
  (void)edit_transaction(*l, split, {.amount_pence = -5000, .memo = "same"});

  // A plain row given parts becomes a split row without a single category.
  const auto plain = add_transaction(*l, l.current, "2026-01-07", -800, {.category_id = l.groceries});
  (void)edit_transaction(*l, plain, {.splits = std::vector<Split>{{l.groceries, -500}, {l.household, -300}}});
  // Taking parts clears the plain row's category, leaving two stored parts.
  EXPECT_FALSE(get_transaction(*l, plain)->category_id);
  EXPECT_EQ(get_splits(*l, plain).size(), 2u);
}

TEST(Transactions, EditOfTransferLegs) {
  FixtureLedger l;
  const auto pair =
      make_transfer(*l, l.current, l.card, "2026-02-01", 25000,
                    {.memo_from = "pay card", .memo_to = "payment", .category_id = l.utilities});
  // On the mirror leg, an edit is refused at the first of payee, category and memo that it
  // carries, so the first case, which also has an amount, is named by its payee. Parts are refused
  // on either leg.
  const auto mirror_refusals = std::vector<std::pair<TransactionEdit, std::string>>{
      {{.amount_pence = 10, .payee_id = l.tesco, .category_id = l.groceries, .memo = "m"},
       "cannot change payee_id on the mirror leg of a transfer — edit the source leg instead"},
      {{.category_id = l.groceries, .memo = "m"},
       "cannot change category_id on the mirror leg of a transfer — edit the source leg instead"},
      {{.memo = "m"}, "cannot change memo on the mirror leg of a transfer — edit the source leg instead"},
      {{.splits = std::vector<Split>{{l.groceries, -25000}}},
       "cannot change splits on a transfer leg — move the money again instead"},
  };
  for (const auto& [edit, message] : mirror_refusals) {
    EXPECT_EQ(error_of([&] { (void)edit_transaction(*l, pair.mirror_id, edit); }), message);
  }
  EXPECT_EQ(
      error_of([&] {
        (void)edit_transaction(*l, pair.canonical_id, {.splits = std::vector<Split>{{l.groceries, -25000}}});
      }),
      "cannot change splits on a transfer leg — move the money again instead");
  // The mirror still holds -25000 and the canonical leg its category, so no refusal wrote
  // anything.
  EXPECT_EQ(get_transaction(*l, pair.mirror_id)->amount_pence, -25000);
  EXPECT_EQ(get_transaction(*l, pair.canonical_id)->category_id, l.utilities);

  // An amount on the mirror leg moves both legs.
  EXPECT_EQ(edit_transaction(*l, pair.mirror_id, {.amount_pence = 30000}),
            (Ids{pair.mirror_id, pair.canonical_id}));
  // The mirror's 30000 is applied to both legs with the card-payment sign, -30000 each, and the
  // ids come back edited leg first.
  EXPECT_EQ(get_transaction(*l, pair.canonical_id)->amount_pence, -30000);
  EXPECT_EQ(get_transaction(*l, pair.mirror_id)->amount_pence, -30000);

  // The canonical leg's memo is its own; date, payee and category go through the pair editor.
  EXPECT_EQ(edit_transaction(
                *l, pair.canonical_id,
                {.date = "2026-02-03", .payee_id = l.tesco, .category_id = l.household, .memo = "new"}),
            (Ids{pair.canonical_id, pair.mirror_id}));
  const auto canonical = *get_transaction(*l, pair.canonical_id);
  const auto mirror = *get_transaction(*l, pair.mirror_id);
  EXPECT_EQ(canonical.memo, std::optional<std::string>("new"));
  EXPECT_EQ(mirror.memo, std::optional<std::string>("payment"));
  // The date moves on both legs, payee and category land on the canonical leg only, and each leg
  // keeps its own memo.
  EXPECT_EQ(canonical.date, "2026-02-03");
  EXPECT_EQ(mirror.date, "2026-02-03");
  EXPECT_EQ(canonical.payee_id, l.tesco);
  EXPECT_EQ(canonical.category_id, l.household);
  EXPECT_FALSE(mirror.payee_id);
  EXPECT_FALSE(mirror.category_id);

  // A refused pair edit leaves the memo given with it unwritten too.
  EXPECT_EQ(error_of([&] { (void)edit_transaction(*l, pair.canonical_id, {.date = "bad", .memo = "lost"}); }),
            "date must be YYYY-MM-DD, got 'bad'");
  // The memo sent with the bad date was not written.
  EXPECT_EQ(get_transaction(*l, pair.canonical_id)->memo, std::optional<std::string>("new"));
}

// The savings account opens at 10000, so the running balance is 10500 after a, stays 10500 across
// the voided b, and drops to 10200 after c's -300. A void row is still listed, with its category
// name.
TEST(Transactions, RegisterRunningBalanceSkipsVoidRows) {
  FixtureLedger l;
  l.set_opening(l.savings, 10000);
  const auto a = add_transaction(*l, l.savings, "2026-01-01", 500, {.payee_id = l.employer});
  const auto b = add_transaction(*l, l.savings, "2026-01-02", -200, {.category_id = l.groceries});
  const auto c = add_transaction(*l, l.savings, "2026-01-03", -300,
                                 {.splits = {{l.groceries, -100}, {l.household, -200}}});
  (void)void_transaction(*l, b);
  (void)add_transaction(*l, l.current, "2026-01-02", -7777);  // another account's row stays out

  const auto rows = account_register(*l, l.savings);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ((Ids{rows[0].id, rows[1].id, rows[2].id}), (Ids{a, b, c}));
  EXPECT_EQ(rows[0].running_balance_pence, 10500);
  EXPECT_EQ(rows[1].running_balance_pence, 10500);
  EXPECT_EQ(rows[2].running_balance_pence, 10200);
  EXPECT_TRUE(rows[1].is_void());
  EXPECT_EQ(rows[0].payee_name, std::optional<std::string>("Acme Ltd"));
  EXPECT_FALSE(rows[0].category_name);
  EXPECT_EQ(rows[1].category_name, std::optional<std::string>("Groceries"));
  EXPECT_FALSE(rows[2].category_name);  // split rows have no single category

  // An unknown account throws, while an existing account with no rows gives an empty register.
  EXPECT_EQ(error_of([&] { (void)account_register(*l, 999); }), "no account with id 999");
  EXPECT_TRUE(account_register(*l, l.loan).empty());
}

// Rows sort by date, then by order of entry. With no opening balance, the last running balance is
// -2 - 3 - 1 = -6.
TEST(Transactions, RegisterOrdersByDateThenEntry) {
  FixtureLedger l;
  const auto late = add_transaction(*l, l.cash, "2026-05-01", -1);
  const auto first = add_transaction(*l, l.cash, "2026-04-01", -2);
  const auto second = add_transaction(*l, l.cash, "2026-04-01", -3);
  const auto rows = account_register(*l, l.cash);
  EXPECT_EQ((Ids{rows[0].id, rows[1].id, rows[2].id}), (Ids{first, second, late}));
  EXPECT_EQ(rows[2].running_balance_pence, -6);
}

TEST(Transactions, VoidAndDelete) {
  FixtureLedger l;
  const auto plain = add_transaction(*l, l.current, "2026-01-01", -100);
  EXPECT_EQ(void_transaction(*l, plain), Ids{plain});
  EXPECT_TRUE(get_transaction(*l, plain)->is_void());

  const auto soft = add_transaction(*l, l.current, "2026-01-01", -100);
  // Without `hard`, delete_transaction voids the row instead of removing it. A hard delete removes
  // the row and its parts together.
  EXPECT_EQ(delete_transaction(*l, soft), Ids{soft});  // not hard: a void
  EXPECT_TRUE(get_transaction(*l, soft)->is_void());

  const auto split = add_transaction(*l, l.current, "2026-01-02", -300, {.splits = {{l.groceries, -300}}});
  EXPECT_EQ(delete_transaction(*l, split, {.hard = true}), Ids{split});
  EXPECT_FALSE(get_transaction(*l, split));
  EXPECT_EQ(l.count("tx_splits"), 0);

  const auto pair = make_transfer(*l, l.current, l.savings, "2026-01-03", 500);
  // Neither leg may be hard-deleted, but a soft delete of the mirror voids both legs and returns
  // both ids.
  for (const auto leg : {pair.canonical_id, pair.mirror_id}) {
    EXPECT_TRUE(is_transfer_leg(*l, leg));
    EXPECT_EQ(error_of([&] { (void)delete_transaction(*l, leg, {.hard = true}); }),
              "a transfer leg cannot be deleted — void it instead so the pair stays balanced");
  }
  EXPECT_EQ(error_of([&] { (void)delete_transaction(*l, 999, {.hard = true}); }),
            "no transaction with id 999");
  EXPECT_EQ(delete_transaction(*l, pair.mirror_id), (Ids{pair.mirror_id, pair.canonical_id}));
  EXPECT_FALSE(is_transfer_leg(*l, plain));
  EXPECT_FALSE(is_transfer_leg(*l, 999));
  EXPECT_FALSE(get_transaction(*l, 999));
}

// Inside the caller's BEGIN, the add, the edit and the transfer all leave the transaction open, so
// one ROLLBACK removes every row they wrote.
TEST(Transactions, JoinsTheCallersTransaction) {
  FixtureLedger l;
  l->exec("BEGIN");
  const auto id = add_transaction(*l, l.current, "2026-01-01", -100);
  (void)edit_transaction(*l, id, {.memo = "inside"});
  (void)make_transfer(*l, l.current, l.savings, "2026-01-01", 100);
  EXPECT_TRUE(in_transaction(*l));  // nothing committed the caller's transaction
  l->exec("ROLLBACK");
  EXPECT_EQ(l.count("transactions"), 0);

  // On its own each write commits: a fresh connection sees it.
  (void)add_transaction(*l, l.current, "2026-01-01", -100);
  EXPECT_FALSE(in_transaction(*l));
  // A second connection sees only committed rows, so its count of 1 shows that the lone add
  // committed.
  auto other = connect(l.path, false);
  EXPECT_EQ(other->execAndGet("SELECT COUNT(*) FROM transactions").getInt64(), 1);
}

// The outer WriteScope stays open across every call, and the cached statements are reused for each
// row. Each refused row must roll back only itself, leaving the kept row to commit with the next
// one.
TEST(Transactions, ARefusedRowInsideTheCallersTransactionLeavesNothingOfItself) {
  FixtureLedger l;
  WriteScope outer(*l);
  StatementCache statements(*l);  // as a statement import holds them
  const auto kept = add_transaction(*l, l.current, "2026-01-01", -100, {.memo = "kept"});
  // Refused by the database itself (no such payee), after validation passed.
  EXPECT_THROW((void)add_transaction(*l, l.current, "2026-01-02", -200, {.payee_id = 999999}),
               SQLite::Exception);
  // A split row that fails on its second part takes its first part and the row with it.
  EXPECT_THROW((void)add_transaction(*l, l.current, "2026-01-03", -300,
                                     {.splits = {{l.groceries, -100}, {999999, -200}}}),
               SQLite::Exception);
  // The same cached statements serve the next row, with no value left over from the last.
  const auto next = add_transaction(*l, l.current, "2026-01-04", -400);
  outer.commit();

  // Two rows and no parts survive, so the failed split row's first part went with it.
  EXPECT_EQ(l.count("transactions"), 2);
  EXPECT_EQ(l.count("tx_splits"), 0);
  EXPECT_EQ(get_transaction(*l, kept)->memo, std::optional<std::string>("kept"));
  EXPECT_EQ(get_transaction(*l, next)->memo, std::nullopt);
  EXPECT_EQ(get_transaction(*l, next)->payee_id, std::nullopt);
}

TEST(Transactions, TheAmountWithNoNegationIsRefusedWhereverAmountsEnter) {
  FixtureLedger l;
  const std::string bad = "bad amount: '-£92,233,720,368,547,758.08'";
  const auto row = add_transaction(*l, l.current, "2026-01-01", -100);
  // INT64_MIN is refused on both edit paths, and the stored -100 survives.
  EXPECT_EQ(error_of([&] { (void)edit_transaction(*l, row, {.amount_pence = INT64_MIN}); }), bad);
  EXPECT_EQ(error_of([&] { (void)apply_edit(*l, row, {.amount_pence = INT64_MIN}); }), bad);
  EXPECT_EQ(get_transaction(*l, row)->amount_pence, -100);

  // A row stored before the rule cannot be mirrored into a transfer.
  const auto legacy = l.raw_row(l.current, "2026-01-02", INT64_MIN);
  // The legacy row is written raw, past the checks. Promotion refuses it and adds no mirror, so
  // the count stays at two.
  EXPECT_EQ(error_of([&] { (void)promote_to_transfer(*l, legacy, l.savings); }), bad);
  EXPECT_EQ(l.count("transactions"), 2);

  // The frame change refuses it on a liability and leaves an asset's value alone.
  EXPECT_EQ(error_of([] { (void)_uniform_value(INT64_MIN, true); }), bad);
  EXPECT_EQ(_uniform_value(INT64_MIN, false), INT64_MIN);
  // Beyond the largest amount a ledger holds, it is refused too.
  EXPECT_EQ(error_of([] { (void)_uniform_value(INT64_MAX, true); }),
            "amount too large: £92,233,720,368,547,758.07 (the limit is £1,000,000,000,000.00)");
  EXPECT_EQ(_uniform_value(hb::MAX_AMOUNT_PENCE, true), -hb::MAX_AMOUNT_PENCE);
}
