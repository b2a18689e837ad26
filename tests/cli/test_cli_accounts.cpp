// accounts and add-account end to end, and the rules every command shares:
// exit codes, usage, global options anywhere, negative amounts.
#include <gtest/gtest.h>

#include "cli/cli_run.h"
#include "ledger/accounts.h"
#include "support/temp_ledger.h"

using hb::test::run_cli;
using hb::test::run_on;

namespace {

// Walks the JSON array in order and returns the address of the first item whose "name" equals the
// given string exactly, or nullptr when none does. The pointer points into list, so list must
// outlive it.
const hb::cli::json::Value* find_by_name(const hb::cli::json::Value& list, const std::string& name) {
  for (const auto& item : list.as_array()) {
    if (item["name"].as_string() == name) return &item;
  }
  return nullptr;
}

}  // namespace

TEST(CliAccounts, AddsAccountsAndListsBalancesInBothFrames) {
  hb::test::TempDir dir;
  const std::string ledger = (dir / "hearthbook.db").string();

  // A new ledger is created and seeded on first use, as the desktop program does.
  auto listed = run_on(ledger, {"accounts", "--json"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  // Seven is the number of accounts a freshly seeded ledger starts with.
  EXPECT_EQ(listed.json()["accounts"].size(), 7u);

  // A negative opening balance is an amount, not an option; options may come first.
  auto added =
      run_on(ledger, {"--json", "add-account", "--kind", "savings", "Rainy Day", "-12.50", "--opening"});
  EXPECT_EQ(added.code, 2) << "the amount belongs to --opening, so it must follow it";
  added = run_on(ledger, {"--json", "add-account", "--kind", "savings", "Rainy Day", "--opening", "-12.50"});
  ASSERT_EQ(added.code, 0) << added.err;
  const auto account = added.json();
  EXPECT_EQ(account["name"].as_string(), "Rainy Day");
  EXPECT_EQ(account["kind"].as_string(), "savings");
  // -12.50 pounds is -1250 pence, and with no transactions yet the balance equals the opening
  // balance.
  EXPECT_EQ(account["opening_balance_pence"].as_int(), -1250);
  EXPECT_EQ(account["balance_pence"].as_int(), -1250);
  EXPECT_TRUE(account["group_name"].is_null());

  // Mixes the --kind=credit form with separately given option values, and "£500" shows that an
  // amount may carry the pound sign.
  auto card = run_on(ledger, {"add-account", "Gold Card", "--kind=credit", "--liability", "--group", "Cards",
                              "--opening", "£500"});
  ASSERT_EQ(card.code, 0) << card.err;
  EXPECT_NE(card.out.find("Gold Card"), std::string::npos);

  // Global options may also come last.
  listed = run_cli({"accounts", "--json", "--ledger", ledger});
  const auto doc = listed.json();
  const auto* gold = find_by_name(doc["accounts"], "Gold Card");
  ASSERT_NE(gold, nullptr);
  EXPECT_TRUE((*gold)["is_liability"].as_bool());
  EXPECT_EQ((*gold)["group_name"].as_string(), "Cards");
  // A liability's balance_pence stays positive as the amount owed, while held_pence is its
  // negation: 50000 owed is -50000 held.
  EXPECT_EQ((*gold)["balance_pence"].as_int(), 50000);
  EXPECT_EQ((*gold)["held_pence"].as_int(), -50000);
  // The totals are exactly Rainy Day and Gold Card, so the seeded accounts add nothing. Net is
  // assets minus owed: -1250 - 50000 = -51250.
  EXPECT_EQ(doc["totals"]["assets"].as_int(), -1250);
  EXPECT_EQ(doc["totals"]["owed"].as_int(), 50000);
  EXPECT_EQ(doc["totals"]["net"].as_int(), -51250);

  // The table shows the kind label and money text, totals at the end.
  const auto table = run_on(ledger, {"accounts"});
  ASSERT_EQ(table.code, 0);
  // Kind credit shows as its label "Credit card", the card shows its held value, and the net worth
  // of -51250 pence shows as "-£512.50".
  EXPECT_NE(table.out.find("Credit card"), std::string::npos);
  EXPECT_NE(table.out.find("-£500.00"), std::string::npos);
  EXPECT_NE(table.out.find("Net worth -£512.50"), std::string::npos);
}

TEST(CliAccounts, TotalsLeaveArchivedAccountsOutWithOrWithoutAll) {
  // --create is passed on the first command here, which makes the ledger at l.path.
  const hb::test::CliLedger l;
  ASSERT_EQ(l.run({"--create", "add-account", "Old Savings", "--kind", "savings", "--opening", "500"}).code,
            0);
  ASSERT_EQ(l.run({"add-account", "Rainy Day", "--kind", "savings", "--opening", "40"}).code, 0);
  ASSERT_EQ(l.run({"add-account", "Store Card", "--kind", "store", "--liability", "--opening", "15"}).code,
            0);
  {
    // Archiving is done through the ledger library directly, and the block ends that connection
    // before the tool opens the file again.
    auto db = hb::ledger::connect(l.path, false);
    hb::ledger::archive_account(*db, hb::ledger::get_account_id_by_name(*db, "Old Savings"));
  }
  // Old Savings' 500 is left out of every total. Assets are Rainy Day's 40, money owed is the
  // store card's 15, and net worth is 40 - 15 = 25.
  const std::string totals = "\nAssets £40.00   Money owed £15.00   Net worth £25.00\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"accounts"}, {"accounts", "--all"}}) {
    const auto r = l.run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with(totals)) << r.out;
    // The archived account's row appears only with --all, the two-element argument list, while the
    // totals line is the same both ways.
    EXPECT_EQ(r.out.find("Old Savings") != std::string::npos, args.size() == 2) << r.out;
  }
}

TEST(CliAccounts, RefusalsPrintTheLedgerMessageAndExitOne) {
  hb::test::TempDir dir;
  const std::string ledger = (dir / "hearthbook.db").string();
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"add-account", "current account"}, "an account named 'current account' already exists\n"},
      {{"add-account", "   "}, "account name cannot be blank\n"},
      {{"add-account", "Boat", "--kind", "yacht"}, "unknown account kind: 'yacht'\n"},
      {{"add-account", "Boat", "--opening", "lots"}, "Opening balance: bad amount: 'lots'\n"},
  };
  // Each refusal must exit 1 with exactly the ledger's message on stderr and nothing on stdout.
  // 'current account' is refused against the seeded 'Current Account', so the name check ignores
  // case.
  for (const auto& c : cases) {
    const auto r = run_on(ledger, c.args);
    EXPECT_EQ(r.code, 1) << c.args[1];
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
  // Still seven accounts: the first refused command made and seeded the ledger, and none of the
  // refusals added an account.
  EXPECT_EQ(run_on(ledger, {"accounts", "--json"}).json()["accounts"].size(), 7u);
}

TEST(CliAccounts, UsageErrorsExitTwoWithTheUsage) {
  hb::test::TempDir dir;
  const std::string ledger = (dir / "hearthbook.db").string();
  const std::vector<std::vector<std::string>> cases = {
      {},                                       // no command
      {"frobnicate"},                           // unknown command
      {"accounts", "--bogus"},                  // unknown option
      {"accounts", "extra"},                    // too many arguments
      {"add-account"},                          // missing argument
      {"add-account", "X", "--kind"},           // option without its value
      {"add-account", "X", "--liability=yes"},  // a flag takes no value
      {"accounts", "--json", "--csv"},          // two output forms
      {"accounts", "--csv"},                    // CSV is a report's export only
      {"add-account", "X", "-k"},               // short options do not exist
  };
  for (const auto& args : cases) {
    const auto r = run_on(ledger, args);
    EXPECT_EQ(r.code, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(r.err.find("usage: hearthbook-cli"), std::string::npos);
  }
}

TEST(CliAccounts, HelpOnEveryCommandAndTheDefaultLedger) {
  hb::test::TempDir dir;
  const auto general = run_cli({"--help"});
  ASSERT_EQ(general.code, 0);
  for (const char* name :
       {"accounts",        "add-account", "add",     "transfer",        "void",         "register",
        "parse-csv",       "preview",     "import",  "imports",         "rollback",     "add-rule",
        "rules",           "delete-rule", "report",  "search",          "add-schedule", "edit-schedule",
        "delete-schedule", "schedules",   "run-due", "budget",          "budgets",      "snapshot",
        "backups",         "restore",     "check",   "merge-categories"}) {
    // Matching two spaces before the name and one after keeps "add" from being found inside
    // "add-account", where the name is followed by a dash.
    EXPECT_NE(general.out.find("  " + std::string(name) + " "), std::string::npos) << name;
    const auto help = run_cli({name, "--help"});
    EXPECT_EQ(help.code, 0) << name;
    // rfind from position 0 only looks at the very start, so this checks that the help text begins
    // with that command's usage line.
    EXPECT_EQ(help.out.rfind("usage: hearthbook-cli " + std::string(name), 0), 0u) << name;
  }

  // Without --ledger the desktop program's own ledger in the data folder is used.
  const auto r = run_cli({"add-account", "Pot"},
                         {{"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", (dir / "data").string()}});
  // HOME and XDG_DATA_HOME both point into the temporary folder, so the default ledger lands under
  // data/hearthbook and not in a real home directory.
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "hearthbook" / "hearthbook.db"));
  // add-account is a changing command, so its pre-action snapshot fills the backups folder beside
  // the default ledger.
  EXPECT_FALSE(std::filesystem::is_empty(dir / "data" / "hearthbook" / "backups"));
}
