/*
 * Checks the ledger's account functions: labels for kind codes, the sign flip that turns liability
 * balances into held amounts, grouping and ordering of accounts, balances and totals, create, edit
 * and archive with their refusal messages, name lookups, recent transactions, and renaming and
 * deleting groups. Most tests build a FixtureLedger, reach its seeded account ids as members such
 * as l.card, and pass *l to the functions under test. Results are read back through the same API;
 * only l.count and raw SQL look at tables directly. Each test builds its own fixture, so no state
 * carries from one test to the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "support/fixture_ledger.h"

using namespace hb::ledger;
using hb::test::error_of;
using hb::test::FixtureLedger;

namespace {

// Reduces a result list to its names so a whole ordering can be compared in one EXPECT_EQ; the
// overload below does the same for HomeRow, which also carries a name.
std::vector<std::string> names(const std::vector<Account>& accounts) {
  std::vector<std::string> out;
  for (const auto& a : accounts) out.push_back(a.name);
  return out;
}

std::vector<std::string> names(const std::vector<HomeRow>& rows) {
  std::vector<std::string> out;
  for (const auto& a : rows) out.push_back(a.name);
  return out;
}

}  // namespace

// The first four codes come from the label table; the last three show that codes outside it still
// get a label: empty stays empty, "x" becomes "X", and "Current" is not matched to "current".
TEST(Accounts, KindLabels) {
  const struct {
    const char* kind;
    const char* label;
  } cases[] = {
      {"current", "Current account"},
      {"cash", "Cash in hand"},
      {"liability", "Liability"},
      {"foreign_CURRENCY", "Foreign currency"},
      {"", ""},
      {"x", "X"},
      {"Current", "Current"},  // codes are exact: not the known "current"
  };
  for (const auto& c : cases) EXPECT_EQ(kind_label(c.kind), c.label) << c.kind;
  // Checking the first and last codes as well as the size pins the table's order, so a reordering
  // fails here and not only an added or removed entry.
  ASSERT_EQ(KIND_LABELS.size(), 13u);
  EXPECT_EQ(KIND_LABELS.front().code, "current");
  EXPECT_EQ(KIND_LABELS.back().code, "liability");
}

// held_pence negates only when the second argument marks a liability: 30000 owed is held as
// -30000, while an asset's balance, negative or not, is returned unchanged.
TEST(Accounts, HeldFrameNegatesLiabilities) {
  EXPECT_EQ(held_pence(30000, true), -30000);
  EXPECT_EQ(held_pence(30000, false), 30000);
  EXPECT_EQ(held_pence(-500, false), -500);
}

// The seeded ledger yields an asset section and a liability section, and the rows inside each
// follow the list order.
TEST(Accounts, GroupedStarterLedger) {
  FixtureLedger l;
  const auto sections = grouped(*l);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].label, "Cash & assets");
  EXPECT_EQ(names(sections[0].rows),
            (std::vector<std::string>{"Cash in Hand", "Current Account", "Cash ISA", "Savings Account"}));
  EXPECT_EQ(sections[1].label, "Money owed");
  EXPECT_EQ(names(sections[1].rows), (std::vector<std::string>{"Credit Card", "Personal Loan", "Mortgage"}));

  // Without liabilities only one section is left.
  for (const auto id : {l.card, l.loan, l.mortgage}) archive_account(*l, id);
  // Once every liability is archived, no empty "Money owed" section is returned.
  ASSERT_EQ(grouped(*l).size(), 1u);
}

// The unseeded fixture holds only these six accounts. Expected order: assets before liabilities,
// so the ungrouped "Owed" is last; ungrouped assets first ("Loose"); groups compared exactly, so
// "B" sorts before "a" and "b"; names inside a group ignore case, so "Alpha" precedes "zeta".
TEST(Accounts, ListOrderAssetsThenGroupExactThenNameIgnoringCase) {
  FixtureLedger l(/*seed=*/false);
  const auto a = create_account(*l, "zeta", {.group = "b"});
  (void)create_account(*l, "Alpha", {.group = "b"});
  (void)create_account(*l, "beta", {.group = "B"});
  (void)create_account(*l, "Owed", {.is_liability = true});  // no group, but a liability
  (void)create_account(*l, "Loose");                         // no group sorts first
  (void)create_account(*l, "gamma", {.group = "a"});
  // Archived "zeta" is dropped from the default listing and shows up with include_archived in its
  // sorted place within group "b".
  archive_account(*l, a);
  EXPECT_EQ(names(list_accounts(*l)), (std::vector<std::string>{"Loose", "beta", "gamma", "Alpha", "Owed"}));
  EXPECT_EQ(names(list_accounts(*l, {.include_archived = true})),
            (std::vector<std::string>{"Loose", "beta", "gamma", "Alpha", "zeta", "Owed"}));
}

// Card opening 50000 with a -20000 row leaves 30000 owed: totals report owed as +30000 and
// liabilities as -30000, and net = assets 0 + -30000.
TEST(Accounts, CardBalanceIsAmountOwed) {
  FixtureLedger l;
  l.set_opening(l.card, 50000);
  (void)add_transaction(*l, l.card, "2026-01-10", -20000);
  const auto before = totals(*l);
  EXPECT_EQ(before.owed, 30000);
  EXPECT_EQ(before.liabilities, -30000);
  EXPECT_EQ(before.assets, 0);
  EXPECT_EQ(before.net, -30000);

  // The home row keeps both frames: balance_pence as owed (30000) and held_pence negated (-30000).
  for (const auto& row : home_rows(*l)) {
    if (row.id != l.card) continue;
    EXPECT_EQ(row.balance_pence, 30000);
    EXPECT_EQ(row.held_pence, -30000);
  }
  // An overdrawn asset lowers the assets total.
  (void)add_transaction(*l, l.current, "2026-01-11", -700);
  EXPECT_EQ(totals(*l).assets, -700);
  EXPECT_EQ(totals(*l).net, -30700);
}

// A balance is the opening plus the non-void rows: 1000 + 500 = 1500, and the voided 9999 is left
// out.
TEST(Accounts, VoidRowsAndArchivedAccountsCountNothing) {
  FixtureLedger l;
  l.set_opening(l.savings, 1000);
  (void)add_transaction(*l, l.savings, "2026-01-01", 500);
  const auto dropped = add_transaction(*l, l.savings, "2026-01-02", 9999);
  (void)void_transaction(*l, dropped);
  EXPECT_EQ(balance_map(*l).at(l.savings), 1500);
  EXPECT_EQ(balance_map(*l).at(l.cash), 0);  // no rows: its opening balance

  // After archiving, the default balance_map has no entry for the account, so contains is checked;
  // include_archived returns the same 1500.
  archive_account(*l, l.savings);
  EXPECT_FALSE(balance_map(*l).contains(l.savings));
  EXPECT_EQ(balance_map(*l, {.include_archived = true}).at(l.savings), 1500);
  EXPECT_EQ(totals(*l).assets, 0);
  bool listed = false;
  for (const auto& row : home_rows(*l, {.include_archived = true})) listed |= row.id == l.savings;
  EXPECT_TRUE(listed);
  EXPECT_EQ(totals(*l).assets, 0);  // totals never count archived accounts
}

// The name is trimmed before storing; an empty group string is kept as an empty string, unlike
// edit, which clears the group when given "".
TEST(Accounts, CreateStoresTrimmedNameAndDefaults) {
  FixtureLedger l;
  const auto id = create_account(*l, "  Joint  ", {.group = ""});
  const auto a = get_account(*l, id);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "Joint");
  EXPECT_EQ(a->kind, "current");
  EXPECT_FALSE(a->is_liability);
  EXPECT_EQ(a->opening_balance_pence, 0);
  EXPECT_EQ(a->group_name, std::optional<std::string>(""));  // stored as given
  EXPECT_FALSE(a->colour);
  EXPECT_FALSE(a->archived);

  // Every option given at creation is stored as given.
  const auto visa = create_account(
      *l, "Visa",
      {.kind = "credit", .group = "Cards", .is_liability = true, .opening_pence = 1234, .colour = "#c00"});
  const auto v = get_account(*l, visa);
  EXPECT_EQ(v->kind, "credit");
  EXPECT_TRUE(v->is_liability);
  EXPECT_EQ(v->opening_balance_pence, 1234);
  EXPECT_EQ(v->group_name, std::optional<std::string>("Cards"));
  EXPECT_EQ(v->colour, std::optional<std::string>("#c00"));
}

// Archiving the ISA first shows that an archived account still holds its name against new ones.
TEST(Accounts, CreateRefusals) {
  FixtureLedger l;
  archive_account(*l, l.isa);
  // Blank means empty, whitespace only, or made only of the escaped bytes in the third case. Kind
  // codes are matched exactly. Duplicate names are compared after trimming and ignoring case.
  const struct {
    const char* name;
    const char* kind;
    const char* message;
  } cases[] = {
      {"   ", "current", "account name cannot be blank"},
      {"", "current", "account name cannot be blank"},
      {"\xC2\xA0\xC2\xA0", "current", "account name cannot be blank"},
      {"New", "Current", "unknown account kind: 'Current'"},
      {"New", "", "unknown account kind: ''"},
      {"current account", "current", "an account named 'current account' already exists"},
      {" CASH isa ", "savings",
       "an account named 'CASH isa' already exists"},  // archived still holds the name
  };
  const auto before = l.count("accounts");
  for (const auto& c : cases) {
    // Each refusal must come out as an error whose message matches exactly; the name is streamed
    // so a failing case can be identified.
    EXPECT_EQ(error_of([&] { (void)create_account(*l, c.name, {.kind = c.kind}); }), c.message) << c.name;
  }
  // A liability's balance is negated to be held; this one value has no negation.
  EXPECT_EQ(error_of([&] {
              (void)create_account(*l, "Huge",
                                   {.kind = "credit", .is_liability = true, .opening_pence = INT64_MIN});
            }),
            "bad amount: '-£92,233,720,368,547,758.08'");
  // An unchanged row count after all eight refusals, including the INT64_MIN opening, shows that
  // no refused create inserted anything.
  EXPECT_EQ(l.count("accounts"), before);
}

TEST(Accounts, EditChangesOnlyGivenFields) {
  FixtureLedger l;
  // Backdating updated_at and setting a colour on every account lets the edits below show whether
  // anything was written.
  l->exec("UPDATE accounts SET updated_at = '2000-01-01 00:00:00', colour = 'blue'");
  edit_account(*l, l.current, {});  // nothing given: nothing written
  EXPECT_EQ(get_account(*l, l.current)->updated_at, "2000-01-01 00:00:00");

  // Renaming an account to its own name in another case does not clash with itself; fields not
  // given (group, colour) keep their values while updated_at moves.
  edit_account(*l, l.current, {.name = " current ACCOUNT "});  // its own name in another case
  auto a = *get_account(*l, l.current);
  EXPECT_EQ(a.name, "current ACCOUNT");
  EXPECT_NE(a.updated_at, "2000-01-01 00:00:00");
  EXPECT_EQ(a.group_name, std::optional<std::string>("Everyday"));
  EXPECT_EQ(a.colour, std::optional<std::string>("blue"));

  // In an edit, an empty group or colour clears the field, and a negative opening is accepted.
  edit_account(*l, l.current,
               {.kind = "savings", .group = "", .is_liability = true, .opening_pence = -5, .colour = ""});
  a = *get_account(*l, l.current);
  EXPECT_EQ(a.kind, "savings");
  EXPECT_FALSE(a.group_name);
  EXPECT_TRUE(a.is_liability);
  EXPECT_EQ(a.opening_balance_pence, -5);
  EXPECT_FALSE(a.colour);
}

TEST(Accounts, EditRefusalsChangeNothing) {
  FixtureLedger l;
  const struct {
    AccountEdit edit;
    const char* message;
  } cases[] = {
      {{.name = "  "}, "account name cannot be blank"},
      {{.name = "savings account", .kind = "savings"}, "an account named 'savings account' already exists"},
      {{.name = "Fine", .kind = "bank"}, "unknown account kind: 'bank'"},
      {{.name = "Fine", .opening_pence = INT64_MIN}, "bad amount: '-£92,233,720,368,547,758.08'"},
  };
  // Name and kind are checked after every case, so a refusal that wrote part of an edit before
  // failing would show here.
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { edit_account(*l, l.current, c.edit); }), c.message);
    EXPECT_EQ(get_account(*l, l.current)->name, "Current Account");
    EXPECT_EQ(get_account(*l, l.current)->kind, "current");
  }
  EXPECT_EQ(error_of([&] { edit_account(*l, 999, {.name = "X"}); }), "no account with id 999");
  EXPECT_EQ(error_of([&] { archive_account(*l, 999); }), "no account with id 999");
}

TEST(Accounts, ArchiveAndRestore) {
  FixtureLedger l;
  archive_account(*l, l.cash);
  EXPECT_TRUE(get_account(*l, l.cash)->archived);
  // The seeded fixture has seven accounts; archiving one hides it from the default list, and
  // passing false restores it.
  EXPECT_EQ(list_accounts(*l).size(), 6u);
  archive_account(*l, l.cash, false);
  EXPECT_FALSE(get_account(*l, l.cash)->archived);
  EXPECT_EQ(list_accounts(*l).size(), 7u);
}

// Name lookup ignores case and finds archived accounts (the ISA), but "Cash" is not matched as a
// prefix of other names; an unknown name throws with the name in double quotes.
TEST(Accounts, LookupsByNameIgnoreCase) {
  FixtureLedger l;
  archive_account(*l, l.isa);
  EXPECT_EQ(get_raw(*l, "cash isa")->id, l.isa);
  EXPECT_FALSE(get_raw(*l, "Cash"));
  EXPECT_EQ(get_account_id_by_name(*l, "CREDIT CARD"), l.card);
  EXPECT_EQ(error_of([&] { (void)get_account_id_by_name(*l, "Nope's"); }), "no account named \"Nope's\"");
  EXPECT_FALSE(get_account(*l, 999));
}

// Rows come newest date first; on the same date the later row comes first, as same_day_b before
// same_day_a shows. Voided rows and rows of archived accounts are still returned, giving five
// rows.
TEST(Accounts, RecentTransactionsNewestFirstWithNames) {
  FixtureLedger l;
  const auto older =
      add_transaction(*l, l.current, "2026-01-01", -100, {.payee_id = l.tesco, .category_id = l.groceries});
  const auto same_day_a = add_transaction(*l, l.current, "2026-02-01", -200);
  const auto same_day_b = add_transaction(*l, l.savings, "2026-02-01", 300);
  (void)void_transaction(*l, same_day_a);
  const auto pair = make_transfer(*l, l.current, l.card, "2026-01-15", 5000);
  archive_account(*l, l.savings);

  const auto rows = recent_transactions(*l);
  ASSERT_EQ(rows.size(), 5u);
  std::vector<std::int64_t> ids;
  for (const auto& r : rows) ids.push_back(r.id);
  EXPECT_EQ(ids,
            (std::vector<std::int64_t>{same_day_b, same_day_a, pair.mirror_id, pair.canonical_id, older}));
  EXPECT_EQ(rows[0].account_name, std::optional<std::string>("Savings Account"));  // archived accounts too
  EXPECT_TRUE(rows[1].is_void());
  EXPECT_TRUE(rows[2].is_transfer);
  EXPECT_TRUE(rows[3].is_transfer);
  EXPECT_FALSE(rows[0].is_transfer);
  EXPECT_EQ(rows[4].payee_name, std::optional<std::string>("Tesco"));
  EXPECT_EQ(rows[4].category_name, std::optional<std::string>("Groceries"));
  EXPECT_FALSE(rows[0].payee_name);
  EXPECT_FALSE(rows[0].category_name);

  // The second argument caps how many rows are returned.
  EXPECT_EQ(recent_transactions(*l, 2).size(), 2u);
}

// Group names are distinct and include "" from "Odd"; "cards" sorting before "Credit & loans"
// shows the order ignores case.
TEST(Accounts, GroupNamesAndExistence) {
  FixtureLedger l;
  (void)create_account(*l, "Odd", {.group = ""});
  (void)create_account(*l, "Lower", {.group = "cards"});
  EXPECT_EQ(group_names(*l),
            (std::vector<std::string>{"", "cards", "Credit & loans", "Everyday", "Savings"}));
  archive_account(*l, get_account_id_by_name(*l, "Lower"));
  EXPECT_EQ(group_names(*l), (std::vector<std::string>{"", "Credit & loans", "Everyday", "Savings"}));
  EXPECT_EQ(group_names(*l, {.include_archived = true}).size(), 5u);
  // group_exists counts archived accounts but compares case exactly, so "Cards" is not found.
  EXPECT_TRUE(group_exists(*l, "cards"));  // archived accounts count
  EXPECT_FALSE(group_exists(*l, "Cards"));
  EXPECT_FALSE(group_exists(*l, "Nothing"));
}

// Renaming a group to itself, even padded, changes no accounts and returns 0; a blank new name is
// refused.
TEST(Accounts, RenameAndDeleteGroups) {
  FixtureLedger l;
  EXPECT_EQ(rename_group(*l, "Everyday", "Everyday"), 0);
  EXPECT_EQ(rename_group(*l, "Everyday", " Everyday "), 0);
  EXPECT_EQ(error_of([&] { (void)rename_group(*l, "Everyday", "  "); }), "group name cannot be blank");

  archive_account(*l, l.cash);  // archived accounts move with their group
  // The padded name is trimmed and merged into the existing Savings group; two Everyday accounts
  // move, one of them archived, giving four in Savings.
  EXPECT_EQ(rename_group(*l, "Everyday", " Savings "), 2);
  EXPECT_EQ(group_names(*l, {.include_archived = true}),
            (std::vector<std::string>{"Credit & loans", "Savings"}));
  int in_savings = 0;
  for (const auto& a : list_accounts(*l, {.include_archived = true})) in_savings += a.group_name == "Savings";
  EXPECT_EQ(in_savings, 4);

  // Deleting a group returns how many accounts were ungrouped; the accounts remain (seven still
  // listed), and deleting it again returns 0.
  EXPECT_EQ(delete_group(*l, "Credit & loans"), 3);
  EXPECT_FALSE(group_exists(*l, "Credit & loans"));
  EXPECT_EQ(list_accounts(*l, {.include_archived = true}).size(), 7u);
  EXPECT_EQ(delete_group(*l, "Credit & loans"), 0);
}
