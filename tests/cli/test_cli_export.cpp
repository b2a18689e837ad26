// export --format=journal, read back by a plain-text accounting tool: every
// account's balance there must be the balance Hearthbook holds.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/cli_run.h"
#include "ledger/categories.h"
#include "ledger/db.h"
#include "ledger/journal.h"
#include "ledger/transactions.h"

namespace {

using Ledger = hb::test::CliLedger;

// Wraps the string in single quotes for the shell, turning each ' into '\'' so that it's becomes
// 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The balances hledger reads from the journal, by account name, in pence.
std::map<std::string, std::int64_t> hledger_balances(const std::string& journal) {
  // --flat gives one balance per account, -N drops the total row, --empty keeps zero-balance
  // accounts and -O csv writes CSV. stderr is merged in so any error shows in the failure message.
  const std::string command = "hledger -f " + shell_quote(journal) + " bal --flat -N --empty -O csv 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // The null checks below take the place of stopping early.
  EXPECT_NE(pipe, nullptr);
  std::string text;
  std::array<char, 4096> buffer{};
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe)) text += buffer.data();
  const int status = pipe ? pclose(pipe) : -1;
  EXPECT_EQ(status, 0) << text;
  std::map<std::string, std::int64_t> out;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // heading
  while (std::getline(lines, line)) {
    // "Account:Name","-12.34 GBP"
    const auto split = line.find("\",\"");
    if (split == std::string::npos) continue;
    const std::string account = line.substr(1, split - 1);
    // For "-12.34 GBP" the amount is cut at the space, giving "-12.34".
    std::string amount = line.substr(split + 3);
    amount = amount.substr(0, amount.find(' '));
    // A zero balance comes out as a bare 0 with no commodity, so there is no space to cut at and
    // the closing quote stays on it.
    if (amount == "0\"" || amount == "0") {
      out[account] = 0;
      continue;
    }
    const bool negative = amount.front() == '-';
    if (negative) amount.erase(0, 1);
    const auto dot = amount.find('.');
    // Pounds and pence are read separately: "12.34" gives 12 * 100 + 34 = 1234, and "0.01" gives
    // 1. This relies on two digits after the dot.
    const std::int64_t pence = std::stoll(amount.substr(0, dot)) * 100 + std::stoll(amount.substr(dot + 1));
    out[account] = negative ? -pence : pence;
  }
  return out;
}

TEST(CliExport, JournalReadBackGivesEveryAccountsBalance) {
  const Ledger l;
  // Names with a colon and a double space, and a memo with a newline and a semicolon, test the
  // journal's escaping.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"add-account", "Visa: Card", "--kind", "credit", "--liability", "--opening", "120"},
           {"add-account", "Old  Jar", "--opening", "15.50"},
           {"add", "Current Account", "2026-01-02", "-45.99", "--payee", "Tesco", "--category", "Groceries",
            "--memo", "weekly\nshop; milk"},
           {"add", "Visa: Card", "2026-01-03", "-20", "--payee", "Shell", "--category", "Fuel"},
           {"add", "Current Account", "2026-01-31", "2500", "--payee", "Employer", "--category", "Salary"},
           {"add", "Current Account", "2026-02-01", "-10"},
           {"transfer", "Current Account", "Visa: Card", "2026-02-02", "100"},
           {"transfer", "Personal Loan", "Current Account", "2026-02-03", "250"},
           {"add", "Savings Account", "2026-02-04", "0.01", "--category", "Interest"},
       }) {
    const auto r = l.run(args);
    ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
  }
  // Void rows are left out: a voided transfer and a voided spend.
  const auto spend = l.json({"add", "Current Account", "2026-02-05", "-999", "--category", "Groceries"});
  ASSERT_EQ(l.run({"void", std::to_string(spend["id"].as_int())}).code, 0);
  const auto pair = l.json({"transfer", "Current Account", "Mortgage", "2026-02-06", "500"});
  // The transfer is voided through its transfer_id, not a row id.
  ASSERT_EQ(l.run({"void", std::to_string(pair["transfer_id"].as_int())}).code, 0);
  // A split row on the card (a liability) and one on the current account.
  {
    auto db = hb::ledger::connect(l.path, false);
    const auto groceries = *hb::ledger::get_category_id_by_name(*db, "Groceries");
    const auto fuel = *hb::ledger::get_category_id_by_name(*db, "Fuel");
    const auto card = db->execAndGet("SELECT id FROM accounts WHERE name = 'Visa: Card'").getInt64();
    // The card gets +60.00 split into 25.50 Groceries and 34.50 Fuel. The current account gets
    // -10.01 split into -0.01 and -10.00.
    const auto current = db->execAndGet("SELECT id FROM accounts WHERE name = 'Current Account'").getInt64();
    (void)hb::ledger::add_transaction(*db, card, "2026-02-07", 6000,
                                      {.splits = {{groceries, 2550}, {fuel, 3450}}});
    (void)hb::ledger::add_transaction(*db, current, "2026-02-08", -1001,
                                      {.splits = {{groceries, -1}, {fuel, -1000}}});
  }

  const auto journal = l.run({"export", "--format=journal"});
  ASSERT_EQ(journal.code, 0) << journal.err;
  EXPECT_EQ(journal.out.find("999.00"), std::string::npos) << "void rows are left out";
  const std::string file = (l.dir / "ledger.journal").string();
  std::ofstream(file) << journal.out;
  const auto balances = hledger_balances(file);

  const auto accounts = l.json({"accounts", "--all"})["accounts"];
  ASSERT_GT(accounts.size(), 7u);
  // A journal name runs from the top class and the kind label, through the group when there is
  // one, to the account name. ':' is turned into '-' and double spaces are collapsed.
  const std::map<std::string, std::string> journal_names = {
      {"Visa: Card", "Liabilities:Credit card:Visa- Card"},
      {"Old  Jar", "Assets:Current account:Old Jar"},
      {"Current Account", "Assets:Current account:Everyday:Current Account"},
      {"Savings Account", "Assets:Savings:Savings:Savings Account"},
      {"Personal Loan", "Liabilities:Loan:Credit & loans:Personal Loan"},
      {"Mortgage", "Liabilities:Mortgage:Credit & loans:Mortgage"},
  };
  int checked = 0;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const auto& a = accounts[i];
    const auto name = journal_names.find(a["name"].as_string());
    if (name == journal_names.end()) continue;
    const std::int64_t held = a["held_pence"].as_int();
    const auto found = balances.find(name->second);
    // An account with nothing held may be absent from hledger's output, and it still counts as
    // checked.
    if (held == 0 && found == balances.end()) {
      ++checked;
      continue;
    }
    ASSERT_NE(found, balances.end()) << name->second << "\n" << journal.out;
    EXPECT_EQ(found->second, held) << a["name"].as_string();
    ++checked;
  }
  EXPECT_EQ(checked, 6);
  // Categories come out as income and expense accounts, split parts included:
  // groceries 45.99 + 25.50 + 0.01, fuel 20 + 34.50 + 10.
  EXPECT_EQ(balances.at("Expenses:Groceries"), 4599 + 2550 + 1);
  EXPECT_EQ(balances.at("Expenses:Fuel"), 2000 + 3450 + 1000);
  // Salary's 2500 comes out as -250000 pence, since income accounts are negative in hledger's
  // balances.
  EXPECT_EQ(balances.at("Income:Salary"), -250000);
}

TEST(CliExport, NamesAndAmountsAreSafeForTheJournal) {
  // ':' becomes '-', the tab and the extra space collapse to one space, and ';' becomes ','.
  EXPECT_EQ(hb::ledger::_journal_name_part("Joint:  Main\taccount;x"), "Joint- Main account,x");
  EXPECT_EQ(hb::ledger::_journal_amount(-123456), "-1234.56 GBP");
  // Five pence still shows two pence digits after a leading zero.
  EXPECT_EQ(hb::ledger::_journal_amount(5), "0.05 GBP");
  // INT64_MIN has no positive int64 counterpart, yet its 9223372036854775808 pence are printed in
  // full.
  EXPECT_EQ(hb::ledger::_journal_amount(INT64_MIN), "-92233720368547758.08 GBP");
}

TEST(CliExport, UnknownFormatIsAUsageError) {
  const Ledger l;
  const auto r = l.run({"export", "--format=qif"});
  // An unknown export format is a usage error, exit 2, and the message names the format.
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("unknown export format 'qif'"), std::string::npos) << r.err;
}

}  // namespace
