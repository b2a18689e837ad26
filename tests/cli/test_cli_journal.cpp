// The journal export read back by hledger and by ledger, with the names and
// texts a user or a bank can produce: each account and category keeps its
// own balance, and a value no entry can carry is refused, naming the row.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/csv.h"
#include "ledger/db.h"
#include "ledger/payees.h"
#include "ledger/transactions.h"

namespace {

using hb::Pence;

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string output_of(const std::string& command) {
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string text;
  std::array<char, 4096> buffer{};
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe)) text += buffer.data();
  EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << command << "\n" << text;
  return text;
}

// "-1234.56 GBP", "-1234.56", "0" as pence.
Pence pence_of(std::string amount) {
  amount = amount.substr(0, amount.find(' '));
  const bool negative = !amount.empty() && amount.front() == '-';
  if (negative) amount.erase(0, 1);
  const auto dot = amount.find('.');
  Pence pence = std::stoll(amount.substr(0, dot)) * 100;
  if (dot != std::string::npos) pence += std::stoll((amount.substr(dot + 1) + "0").substr(0, 2));
  return negative ? -pence : pence;
}

// Each account's own postings summed, from CSV rows of the reader's.
std::map<std::string, Pence> sums(const std::string& csv_text, std::size_t account, std::size_t amount) {
  std::map<std::string, Pence> out;
  hb::ledger::csv::Reader reader(csv_text);
  hb::ledger::csv::Record record;
  while (reader.next(record)) {
    if (record.size() <= std::max(account, amount) || record[account] == "account") continue;
    out[record[account]] += pence_of(record[amount]);
  }
  return out;
}

// The nonzero figures of the journal accounts under one of `roots`.
std::multiset<Pence> figures(const std::map<std::string, Pence>& read, std::vector<std::string_view> roots) {
  std::multiset<Pence> out;
  for (const auto& [name, pence] : read) {
    for (const auto root : roots) {
      if (name.starts_with(root) && pence != 0) out.insert(pence);
    }
  }
  return out;
}

}  // namespace

TEST(CliJournal, HostileNamesReadBackToTheSameBalancesInBothReaders) {
  hb::test::CliLedger cli;
  // What each reader must show: every account's balance (held frame) and
  // every category's total, each a figure no other account or category has.
  std::multiset<Pence> balances;
  std::map<std::int64_t, Pence> by_category;
  ASSERT_EQ(cli.run({"accounts"}).code, 0);  // makes the ledger
  {
    auto db = hb::ledger::connect(cli.path, false);
    // Names that differ only in what a journal cannot hold, or that a
    // suffix could run into.
    const std::vector<std::string> accounts = {"Q-B",
                                               "Q-B #10",
                                               "Q:B",
                                               "Q\xC2\xA0"
                                               "B",
                                               "Q B",
                                               "Q\xE3\x80\x80"
                                               "B",
                                               "Q;B",
                                               "Q,B",
                                               "(Q)",
                                               "Joint [2001-01-01]",
                                               std::string(300, 'L'),
                                               std::string(300, 'L') + "x"};
    const std::vector<std::pair<std::string, std::string>> categories = {
        {"Food:Out", ""},      {"Food-Out", ""},      {"Food;Out", ""}, {"Food,Out", ""},
        {"Uncategorised", ""}, {"Fuel", "Household"}, {"Out", "Food"}};
    std::vector<std::int64_t> category_ids;
    for (const auto& [name, parent] : categories) {
      std::optional<std::int64_t> parent_id;
      if (!parent.empty()) {
        parent_id = hb::ledger::get_category_id_by_label(*db, parent);
        if (!parent_id) parent_id = hb::ledger::create_category(*db, parent, "expense");
      }
      category_ids.push_back(hb::ledger::create_category(*db, name, "expense", {.parent_id = parent_id}));
    }
    const std::string long_text(5000, 'D');
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      const bool liability = i % 3 == 2;
      const Pence opening = static_cast<Pence>(i + 1) * 10000 + 7;
      const auto id = hb::ledger::create_account(
          *db, accounts[i],
          {.kind = liability ? "credit" : "current", .is_liability = liability, .opening_pence = opening});
      // A distinct spend per account, on each category in turn.
      const Pence spend = -(static_cast<Pence>(i + 1) * 101);
      const std::size_t c = i % category_ids.size();
      by_category[category_ids[c]] += liability ? spend : -spend;
      const char* memos[] = {"FX:: 1.17 EUR/GBP", "note: [2002-02-02] :tag: date:2001-01-01", "a ; b", ""};
      (void)hb::ledger::add_transaction(
          *db, id, "2026-01-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1), spend,
          {.category_id = category_ids[c], .memo = i == 0 ? long_text : std::string(memos[i % 4])});
    }
    // A payee whose name is a 5,000-character description, and one with a date in brackets.
    (void)hb::ledger::add_transaction(*db, hb::ledger::get_account_id_by_name(*db, "Q-B"), "2026-02-01", -5,
                                      {.payee_id = hb::ledger::create_payee(*db, long_text)});
    (void)hb::ledger::add_transaction(*db, hb::ledger::get_account_id_by_name(*db, "Q:B"), "2026-02-02", -3,
                                      {.payee_id = hb::ledger::create_payee(*db, "PAYPAL [2001-01-01]")});
    // And a row with no category beside the user's own "Uncategorised".
    (void)hb::ledger::add_transaction(*db, hb::ledger::get_account_id_by_name(*db, "Q B"), "2026-02-03", -11);
    by_category[0] = 5 + 11;  // the card's -3 is money in on a liability: Income
    for (const auto& row : hb::ledger::home_rows(*db, {.include_archived = true})) {
      if (row.held_pence != 0) balances.insert(row.held_pence);
    }
  }
  std::multiset<Pence> spent;
  for (const auto& [id, pence] : by_category) spent.insert(pence);

  const auto journal = cli.run({"export", "--format=journal"});
  ASSERT_EQ(journal.code, 0) << journal.err;
  std::size_t longest = 0;
  for (std::size_t start = 0, end; start < journal.out.size(); start = end + 1) {
    end = journal.out.find('\n', start);
    if (end == std::string::npos) end = journal.out.size();
    longest = std::max(longest, end - start);
  }
  EXPECT_LT(longest, 4096u);
  const std::string file = (cli.dir / "hostile.journal").string();
  std::ofstream(file) << journal.out;

  const auto from_hledger =
      sums(output_of("hledger -f " + shell_quote(file) + " bal --flat -N --empty -O csv"), 0, 1);
  const auto from_ledger = sums(output_of("ledger -f " + shell_quote(file) + " csv"), 3, 5);
  for (const auto* read : {&from_hledger, &from_ledger}) {
    // One journal account per account and per category: two merged would
    // show one summed figure in place of two.
    EXPECT_EQ(figures(*read, {"Assets:", "Liabilities:"}), balances) << journal.out.substr(0, 4000);
    EXPECT_EQ(figures(*read, {"Expenses:"}), spent) << journal.out.substr(0, 4000);
  }
  // The dates stay the rows' own: no bracket or "date:" in a text gives one another.
  std::string dates = output_of("ledger -f " + shell_quote(file) + " reg --effective -F '%(date)\\n'");
  {
    const std::string csv_text = output_of("hledger -f " + shell_quote(file) + " reg --date2 -O csv");
    hb::ledger::csv::Reader reader(csv_text);
    hb::ledger::csv::Record record;
    while (reader.next(record)) dates += record.size() > 1 ? record[1] + "\n" : "";
  }
  EXPECT_EQ(dates.find("2001"), std::string::npos) << dates;
  EXPECT_EQ(dates.find("2002"), std::string::npos) << dates;
}

TEST(CliJournal, AValueBeyondTheLimitIsRefusedNamingTheRow) {
  hb::test::CliLedger cli;
  ASSERT_EQ(cli.run({"accounts"}).code, 0);  // makes the ledger
  {
    auto db = hb::ledger::connect(cli.path, false);
    const auto current = hb::ledger::get_account_id_by_name(*db, "Current Account");
    const auto row = hb::ledger::add_transaction(*db, current, "2026-03-04", -100, {.memo = "Big"});
    // Written before the limit was enforced, or by another program.
    db->exec("UPDATE transactions SET amount_pence = 9223372036854775807 WHERE id = " + std::to_string(row));
  }
  const auto r = cli.run({"export", "--format=journal"});
  EXPECT_NE(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(
      r.err.find(
          "the transaction of 2026-03-04 in 'Current Account' ('Big') holds an amount beyond the limit"),
      std::string::npos)
      << r.err;
}
