// add, transfer, void, register and search end to end.
#include <gtest/gtest.h>

#include "cli/cli_run.h"
#include "ledger/db.h"
#include "ledger/reconcile.h"
#include "ledger/transactions.h"
#include "support/temp_ledger.h"

using hb::test::run_on;

namespace {

// The CLI ledger gains a balance lookup that reads the account list. It records a non-fatal
// failure and returns 0 when the name is missing.
struct Ledger : hb::test::CliLedger {
  std::int64_t balance(const std::string& account) const {
    const auto listed = json({"accounts", "--all"});
    for (const auto& a : listed["accounts"].as_array()) {
      if (a["name"].as_string() == account) return a["balance_pence"].as_int();
    }
    ADD_FAILURE() << "no account " << account;
    return 0;
  }
};

}  // namespace

// On a card, money typed as out is stored positive and money in is stored negative, so the card's
// balance is what is owed. Each balance is cumulative over the cases for that account, so 200000 -
// 4560 gives 195440 for Current Account.
TEST(CliTransactions, AddSignsTheAmountAsTheUserSeesItOnBothKindsOfAccount) {
  const Ledger l;
  const struct {
    const char* account;
    const char* amount;
    std::int64_t stored;
    std::int64_t balance_after;
  } cases[] = {
      {"Current Account", "-45.60", -4560, -4560},    // money out of an asset
      {"Current Account", "£2,000", 200000, 195440},  // money in
      {"Credit Card", "-50", 5000, 5000},             // a purchase raises what is owed
      {"Credit Card", "20", -2000, 3000},             // a refund lowers it
      {"credit card", "-12p", 12, 3012},              // names ignore case; pence suffix
  };
  for (const auto& c : cases) {
    const auto row = l.json({"add", c.account, "2026-03-31", c.amount});
    EXPECT_EQ(row["amount_pence"].as_int(), c.stored) << c.account << " " << c.amount;
    EXPECT_EQ(row["date"].as_string(), "2026-03-31");
    EXPECT_EQ(row["status"].as_string(), "normal");
    EXPECT_TRUE(row["transfer_id"].is_null());
    // "Cu" picks out Current Account. Everything else, including the lowercase "credit card", is
    // checked against Credit Card.
    EXPECT_EQ(l.balance(c.account[0] == 'C' && c.account[1] == 'u' ? "Current Account" : "Credit Card"),
              c.balance_after);
  }
  // The loop wrote five rows, so this one is #6.
  const auto text = l.run({"add", "Credit Card", "2026-04-01", "-9.99"});
  EXPECT_EQ(text.out, "£9.99 out from Credit Card (transaction #6).\n");
}

// 5/4/26 is the fifth of April with a two-digit year.
TEST(CliTransactions, DatesAreReadDayFirstAsTyped) {
  const Ledger l;
  for (const auto& [typed, stored] : std::vector<std::pair<std::string, std::string>>{
           {"17/12/2026", "2026-12-17"}, {"5/4/26", "2026-04-05"}, {"17 Dec 2026", "2026-12-17"}}) {
    EXPECT_EQ(l.json({"add", "Current Account", typed, "-1"})["date"].as_string(), stored) << typed;
  }
  const auto transfer = l.json({"transfer", "Current Account", "Savings Account", "1/3/2026", "5"});
  EXPECT_EQ(transfer["legs"][std::size_t{0}]["date"].as_string(), "2026-03-01");
}

TEST(CliTransactions, AddCreatesAPayeeOnceAndRefusesWithoutWriting) {
  const Ledger l;
  // The payee, memo and category are trimmed and matched without regard to case. The second add
  // reuses the first payee, and the register shows the name as first typed.
  const auto first = l.json({"add", "Current Account", "2026-03-01", "-3", "--payee", " Corner Shop ",
                             "--category", "groceries", "--memo", "  milk  "});
  const auto second = l.json({"add", "Current Account", "2026-03-02", "-4", "--payee", "CORNER SHOP"});
  EXPECT_EQ(first["payee_id"].as_int(), second["payee_id"].as_int());
  EXPECT_FALSE(first["category_id"].is_null());
  EXPECT_EQ(first["memo"].as_string(), "milk");
  EXPECT_TRUE(second["memo"].is_null());

  const auto reg = l.json({"register", "Current Account"});
  EXPECT_EQ(reg["rows"][0]["payee_name"].as_string(), "Corner Shop");

  const struct {
    std::vector<std::string> args;
    std::string message;
  } refusals[] = {
      {{"add", "Nowhere", "2026-03-01", "-1"}, "no account named 'Nowhere'"},
      {{"add", "Current Account", "2026-02-30", "-1"}, "Date: could not read '2026-02-30' — try 17/12/2026."},
      {{"add", "Current Account", "03/31/2026", "-1"}, "Date: could not read '03/31/2026' — try 17/12/2026."},
      {{"add", "Current Account", "2026-03-01", "abc"}, "Amount: bad amount: 'abc'"},
      {{"add", "Current Account", "2026-03-01", "0"}, "amount_pence must be a non-zero integer"},
      // Money out of this size would not fit once turned into the card's debt frame.
      {{"add", "Credit Card", "2026-03-01", "-92233720368547758.08"},
       "Amount: amount too large: '-92233720368547758.08' (the limit is £1,000,000,000,000.00)"},
      // The category is refused after the payee was looked up: no payee is left behind.
      {{"add", "Current Account", "2026-03-01", "-1", "--payee", "Brand New", "--category", "Nope"},
       "no category named 'Nope'"},
      {{"add", "Current Account", "", "-1", "--payee", "Brand New"}, "Date: enter a date."},
  };
  // Each refusal must exit 1 with its exact message, and none may write a row or leave a payee
  // behind.
  for (const auto& c : refusals) {
    const auto r = l.run(c.args);
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_EQ(r.err, c.message + "\n");
  }
  // Only the two adds above were written.
  EXPECT_EQ(l.json({"register", "Current Account", "--all"})["rows"].size(), 2u);
  EXPECT_EQ(l.json({"search", "Brand New"}).size(), 0u);
  // Search matches "corner" against Corner Shop regardless of case, finding both rows.
  const auto searched = l.json({"search", "corner"});
  EXPECT_EQ(searched.size(), 2u);
}

TEST(CliTransactions, AddWritesASplitSignedLikeTheAmount) {
  const Ledger l;
  // On a card, money out is stored in the debt frame, and so are its parts.
  const auto row = l.json({"add", "Credit Card", "2026-03-31", "-45.99", "--split", "Groceries=-30",
                           "--split", " household = -15.99"});
  EXPECT_EQ(row["amount_pence"].as_int(), 4599);
  EXPECT_TRUE(row["category_id"].is_null());
  // The splits are read straight from the database to check how they are stored, beyond what the
  // CLI prints.
  const auto db = hb::ledger::connect(l.path, false);
  const auto parts = hb::ledger::get_splits(*db, row["id"].as_int());
  ASSERT_EQ(parts.size(), 2u);
  // -30 and -15.99 typed as money out on the card are stored as 3000 and 1599, the same frame as
  // the 4599 total.
  EXPECT_EQ(parts[0].amount_pence, 3000);
  EXPECT_EQ(parts[1].amount_pence, 1599);
  EXPECT_NE(parts[0].category_id, parts[1].category_id);

  const struct {
    std::vector<std::string> args;
    std::string message;
  } refusals[] = {
      {{"--split", "Groceries=-30", "--split", "Household=-15"}, "splits must sum to the transaction amount"},
      {{"--split", "Groceries=-45.99", "--category", "Household"},
       "a split transaction cannot also carry a single category"},
      {{"--split", "Groceries"}, "--split takes CATEGORY=AMOUNT, got 'Groceries'"},
      {{"--split", "=-45.99"}, "--split needs a category, got '=-45.99'"},
      {{"--split", "Nope=-45.99"}, "no category named 'Nope'"},
      {{"--split", "Groceries=x"}, "Amount: bad amount: 'x'"},
  };
  for (const auto& c : refusals) {
    // Every refusal shares the same Current Account add of -45.99. In the first case -30 + -15
    // gives -45, so the parts do not sum.
    std::vector<std::string> args = {"add", "Current Account", "2026-03-01", "-45.99"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = l.run(args);
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_EQ(r.err, c.message + "\n");
  }
  // No refused split wrote a row.
  EXPECT_EQ(l.json({"register", "Current Account", "--all"})["rows"].size(), 0u);
}

TEST(CliTransactions, TransferUsesTheTransfersScreenRulesAndDefaultMemos) {
  const Ledger l;
  const auto pair = l.json({"transfer", "Current Account", "Credit Card", "2026-03-28", "250"});
  const auto& legs = pair["legs"];
  ASSERT_EQ(legs.size(), 2u);
  // Paying a card reads negative on both legs; both name the canonical leg.
  EXPECT_EQ(legs[0]["amount_pence"].as_int(), -25000);
  EXPECT_EQ(legs[1]["amount_pence"].as_int(), -25000);
  EXPECT_EQ(legs[0]["memo"].as_string(), "Transfer to Credit Card");
  EXPECT_EQ(legs[1]["memo"].as_string(), "Transfer from Current Account");
  // Both legs carry the id of the first leg as their transfer_id, and so does the pair itself.
  EXPECT_EQ(legs[0]["transfer_id"].as_int(), legs[0]["id"].as_int());
  EXPECT_EQ(legs[1]["transfer_id"].as_int(), legs[0]["id"].as_int());
  EXPECT_EQ(pair["transfer_id"].as_int(), legs[0]["id"].as_int());

  const auto typed =
      l.json({"transfer", "Current Account", "Savings Account", "2026-03-29", "10", "--memo", "pot"});
  EXPECT_EQ(typed["legs"][0]["memo"].as_string(), "pot");
  EXPECT_EQ(typed["legs"][1]["memo"].as_string(), "pot");
  EXPECT_EQ(typed["legs"][1]["amount_pence"].as_int(), 1000);

  // The earlier transfers used ids #1 to #4, so this pair is #5/#6 and the mirror is the second
  // leg.
  const auto text = l.run({"transfer", "Current Account", "Savings Account", "2026-03-30", "£1,000"});
  EXPECT_EQ(
      text.out,
      "Transferred £1,000.00 from Current Account to Savings Account — mirror written as transaction #6 "
      "(legs #5/#6).\n");

  const struct {
    std::vector<std::string> args;
    std::string message;
  } refusals[] = {
      {{"transfer", "Current Account", "Current Account", "2026-03-01", "5"},
       "A transfer needs two different accounts."},
      {{"transfer", "Current Account", "", "2026-03-01", "5"}, "Choose both a 'From' and a 'To' account."},
      {{"transfer", "Current Account", "Savings Account", "2026-03-01", "0"},
       "The amount must be more than zero."},
      {{"transfer", "Current Account", "Savings Account", "2026-03-01", "-5"},
       "The amount must be more than zero."},
      {{"transfer", "Current Account", "Savings Account", "2026-03-01", "x"}, "Amount: bad amount: 'x'"},
      {{"transfer", "Current Account", "Savings Account", "1/13/2026", "5"},
       "Date: could not read '1/13/2026' — try 17/12/2026."},
      {{"transfer", "Current Account", "Nowhere", "2026-03-01", "5"}, "no account named 'Nowhere'"},
  };
  for (const auto& c : refusals) {
    const auto r = l.run(c.args);
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_EQ(r.err, c.message + "\n");
  }
  // £10 + £1,000 = 101000 pence. None of the refused transfers moved money.
  EXPECT_EQ(l.balance("Savings Account"), 101000);
}

TEST(CliTransactions, VoidTakesTheTransferPartnerAndIsAllOrNothing) {
  const Ledger l;
  const auto a = l.json({"add", "Current Account", "2026-03-01", "-1"})["id"].as_int();
  const auto b = l.json({"add", "Current Account", "2026-03-02", "-2"})["id"].as_int();
  const auto pair = l.json({"transfer", "Current Account", "Savings Account", "2026-03-03", "5"});
  const auto mirror = pair["legs"][1]["id"].as_int();

  // An unknown id among several leaves every row as it was.
  const auto refused = l.run({"void", std::to_string(a), "999"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "no such transaction id=999\n");
  EXPECT_EQ(l.balance("Current Account"), -800);

  // A non-numeric id, or no id at all, exits 2, which is distinct from the 1 given for the unknown
  // id.
  EXPECT_EQ(l.run({"void", "x"}).code, 2);
  EXPECT_EQ(l.run({"void"}).code, 2);

  const auto voided = l.json({"void", std::to_string(a), std::to_string(b), std::to_string(mirror)});
  EXPECT_EQ(voided["voided"].as_int(), 4);  // the mirror brought its canonical leg
  EXPECT_EQ(l.balance("Current Account"), 0);
  EXPECT_EQ(l.balance("Savings Account"), 0);
  // Voiding an already-void row still reports one row.
  EXPECT_EQ(l.run({"void", std::to_string(a)}).out, "Voided 1 transaction(s).\n");
}

TEST(CliTransactions, RegisterIsNewestFirstWithRunningBalancesAndFilters) {
  const Ledger l;
  ASSERT_EQ(l.run({"add-account", "Pot", "--opening", "100"}).code, 0);
  // Pot opens at 10000 pence. +5 takes it to 10500, the voided -2 changes nothing, and -3 leaves
  // 10200.
  const auto in = l.json({"add", "Pot", "2026-03-01", "5"})["id"].as_int();
  const auto gone = l.json({"add", "Pot", "2026-03-02", "-2"})["id"].as_int();
  const auto out = l.json({"add", "Pot", "2026-03-02", "-3"})["id"].as_int();
  ASSERT_EQ(l.run({"void", std::to_string(gone)}).code, 0);

  const auto all = l.json({"register", "Pot", "--all"});
  ASSERT_EQ(all["rows"].size(), 3u);
  // The two rows dated 03-02 list the later-added one first.
  EXPECT_EQ(all["rows"][0]["id"].as_int(), out);
  EXPECT_EQ(all["rows"][0]["running_balance_pence"].as_int(), 10200);
  EXPECT_EQ(all["rows"][1]["status"].as_string(), "void");
  // The void row keeps the running balance of the row below it, 10500.
  EXPECT_EQ(all["rows"][1]["running_balance_pence"].as_int(), 10500);
  EXPECT_EQ(all["rows"][2]["id"].as_int(), in);
  EXPECT_EQ(all["rows"][2]["running_balance_pence"].as_int(), 10500);
  EXPECT_EQ(all["account"]["balance_pence"].as_int(), 10200);

  // Void rows are hidden by default; hiding changes no balance.
  const auto shown = l.json({"register", "pot"});
  ASSERT_EQ(shown["rows"].size(), 2u);
  EXPECT_EQ(shown["rows"][0]["running_balance_pence"].as_int(), 10200);
  {
    // One reconciled row, ticked as the Reconcile dialog ticks it.
    auto db = hb::ledger::connect(l.path, false);
    const std::int64_t ids[] = {in};
    (void)hb::ledger::set_cleared(*db, ids);
  }
  // --unreconciled drops both the cleared row and the void one, leaving only the -3 row.
  const auto open_rows = l.json({"register", "Pot", "--unreconciled"})["rows"];
  ASSERT_EQ(open_rows.size(), 1u) << "the reconciled row and the void one are left out";
  EXPECT_EQ(open_rows[0]["id"].as_int(), out);
  EXPECT_EQ(l.json({"register", "Pot"})["rows"].size(), 2u) << "without the flag the reconciled row shows";

  const auto table = l.run({"register", "Pot", "--all"});
  EXPECT_NE(table.out.find("void"), std::string::npos);
  EXPECT_NE(table.out.find("£102.00"), std::string::npos);
  EXPECT_NE(table.out.find("3 row(s)"), std::string::npos);
}
