/*
 * Covers reading and importing QIF. read_qif hands each transaction, with the index of its
 * account, to a callback as it reads. It returns a head summarising accounts, categories and the
 * day-month order chosen for the whole file. The tests check date forms, how that order is
 * settled, errors naming the line and per-account sums. They also check import of one QIF account
 * at a time through preview_import and import_csv, chosen by statement index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/categories.h"
#include "ledger/import_csv.h"
#include "ledger/qif.h"
#include "ledger/statement_accounts.h"
#include "support/fixture_ledger.h"

using hb::ledger::DayOrder;
using hb::ledger::import_csv;
using hb::ledger::preview_import;
using hb::ledger::QifTransaction;
using hb::ledger::read_qif;
using hb::test::error_of;

namespace {

// Holds the head plus every transaction copied out of the callback, paired with its account index,
// in the order delivered.
struct Read {
  hb::ledger::QifHead head;
  std::vector<std::pair<std::size_t, QifTransaction>> rows;
};

// A null order lets the file alone settle the day-month order. A given order is used when the file
// does not settle it, and is overridden when it does.
Read read(const std::string& text, std::optional<DayOrder> order = std::nullopt) {
  Read r;
  r.head =
      read_qif(text, {.order = order}, [&](std::size_t a, QifTransaction& t) { r.rows.emplace_back(a, t); });
  return r;
}

// Another program's export: two accounts, a transfer written on both sides,
// an opening balance, a split and a sub-category.
const std::string HISTORY =
    "!Option:AutoSwitch\n"
    "!Account\nNCurrent\nTBank\n^\nNSavings\nTBank\n^\n"
    "!Clear:AutoSwitch\n"
    "!Type:Cat\nNFood\nE\n^\nNFood:Takeaway\nE\n^\nNPay\nI\n^\n"
    "!Account\nNCurrent\nTBank\n^\n"
    "!Type:Bank\n"
    "D01/02/2024\nT100.00\nPOpening Balance\nL[Current]\n^\n"
    "D13/02/2024\nT-25.50\nPPizza Place\nLFood:Takeaway\n^\n"
    "D14/02/2024\nT-50.00\nPTo savings\nL[Savings]\n^\n"
    "D15/02/2024\nT-30.00\nPSupermarket\nLFood\nSFood\nEbread\n$-20.00\nSFood:Takeaway\n$-10.00\n^\n"
    "!Account\nNSavings\nTBank\n^\n"
    "!Type:Bank\n"
    "D14/02/2024\nT50.00\nPFrom current\nL[Current]\n^\n";

}  // namespace

// Separators may be slash, dot, dash or an apostrophe before the year, with spaces allowed, and a
// year-first form ignores the order. A one- or two-digit year becomes 19xx or 20xx, so 4 is 2004
// and 98 is 1998. There must be exactly three parts forming a real date in the chosen order.
TEST(Qif, DatesInEveryCommonForm) {
  using hb::ledger::qif_detail::_qif_date;
  struct Case {
    std::string text;
    DayOrder order;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases{
      {"01/02/2024", DayOrder::day_first, "2024-02-01"},
      {"01/02/2024", DayOrder::month_first, "2024-01-02"},
      {"1/2'24", DayOrder::day_first, "2024-02-01"},
      {"1/ 2' 4", DayOrder::month_first, "2004-01-02"},
      {"01.02.2024", DayOrder::day_first, "2024-02-01"},
      {"01-02-2024", DayOrder::day_first, "2024-02-01"},
      {"2024-02-01", DayOrder::day_first, "2024-02-01"},
      {"2024-02-01", DayOrder::month_first, "2024-02-01"},
      {"1/2/98", DayOrder::day_first, "1998-02-01"},
      {"31/02/2024", DayOrder::day_first, std::nullopt},
      {"13/01/2024", DayOrder::month_first, std::nullopt},
      {"1/2", DayOrder::day_first, std::nullopt},
      {"a/b/c", DayOrder::day_first, std::nullopt},
      {"1/2/2024/5", DayOrder::day_first, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(_qif_date(c.text, c.order), c.want) << c.text;
}

// A day above 12 can only be read one way, and the order it implies is applied to every row,
// earlier ones included, so the first row reads as 2 March in both files. When no row settles it,
// order_from_file stays false and the passed order, or else day first, is used. Dates settling
// both ways are refused, naming the line of the conflicting date and the line that settled the
// order.
TEST(Qif, TheWholeFileDecidesTheDayMonthOrder) {
  const std::string head = "!Type:Bank\n";
  const auto row = [](const std::string& date) { return "D" + date + "\nT-1.00\nPShop\n^\n"; };
  // The 13th settles day first, though the first row comes before it.
  Read r = read(head + row("02/03/2024") + row("13/03/2024"), DayOrder::month_first);
  EXPECT_TRUE(r.head.order_from_file);
  EXPECT_EQ(r.head.order, DayOrder::day_first);
  EXPECT_EQ(r.rows[0].second.date, "2024-03-02");
  r = read(head + row("03/02/2024") + row("03/13/2024"));
  EXPECT_EQ(r.head.order, DayOrder::month_first);
  EXPECT_EQ(r.rows[0].second.date, "2024-03-02");
  // Nothing settles it: day first unless the user switches.
  r = read(head + row("02/03/2024"));
  EXPECT_FALSE(r.head.order_from_file);
  EXPECT_EQ(r.rows[0].second.date, "2024-03-02");
  EXPECT_EQ(read(head + row("02/03/2024"), DayOrder::month_first).rows[0].second.date, "2024-02-03");
  EXPECT_EQ(error_of([&] { (void)read(head + row("13/03/2024") + row("03/13/2024")); }),
            "line 6: the dates mix day-first and month-first order (see line 2)");
}

// Each error cites a line of its record. The record's first line, here its D line, is cited for a
// bad date, bad split sums or a missing amount, and the T line for a bad amount. A file with no
// transaction rows gets a message with no line. Split sums are shown in pounds: parts of -20 and
// -5 give -£25.00 against -£30.00.
TEST(Qif, RefusesBadInputNamingTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"!Type:Bonds\nD01/01/2024\nT1\n^\n", "line 1: unknown section '!Type:Bonds'"},
      {"!Type:Bank\nD01/01/2024\nT-30\nSFood\n$-20\nSPay\n$-5\n^\n",
       "line 2: the split parts add up to -£25.00, not the row's -£30.00"},
      {"!Type:Bank\nD01/01/2024\nT1\n^\nD32/01/2024\nT1\n^\n", "line 5: cannot read the date '32/01/2024'"},
      {"!Type:Bank\nD01/01/2024\nTten\n^\n", "line 3: cannot read the amount 'ten'"},
      {"!Type:Bank\nD01/01/2024\nPShop\n^\n", "line 2: a transaction without an amount"},
      {"!Type:Cat\nNFood\n^\n", "the QIF file holds no transactions"},
      {"!Type:Bank\n", "the QIF file holds no transactions"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of([&] { (void)read(text); }), message) << text;
}

TEST(Qif, ReadsAnotherProgramsAccountsWithTheirSums) {
  const Read r = read(HISTORY);
  ASSERT_EQ(r.head.accounts.size(), 2u);
  EXPECT_EQ(r.head.accounts[0].name, "Current");
  EXPECT_EQ(r.head.accounts[0].transactions, 4);
  EXPECT_EQ(r.head.accounts[0].total, 10000 - 2550 - 5000 - 3000);
  EXPECT_EQ(r.head.accounts[0].opening_balance, 10000);
  EXPECT_EQ(r.head.accounts[1].total, 5000);
  ASSERT_EQ(r.head.categories.size(), 3u);
  EXPECT_TRUE(r.head.categories[2].income);
  ASSERT_EQ(r.rows.size(), 5u);
  EXPECT_TRUE(r.rows[0].second.opening_balance);
  EXPECT_EQ(r.rows[1].second.category, "Food:Takeaway");
  EXPECT_EQ(r.rows[2].second.transfer_account, "Savings");
  EXPECT_EQ(r.rows[3].second.splits.size(), 2u);
  EXPECT_EQ(r.rows[4].first, 1u);
}

// Two categories are named Takeaway, one under groceries and one at top level, so the check on the
// -2550 row proves that a Parent:Child path is resolved through its parent. Each import_csv call
// takes one QIF account by statement index into the ledger account given, so the two sums, -550
// and 5000, land in separate accounts.
TEST(Qif, EachAccountImportsIntoTheAccountItIsMappedTo) {
  hb::test::FixtureLedger l;
  const std::int64_t takeaway =
      hb::ledger::create_category(*l, "Takeaway", "expense", {.parent_id = l.groceries});
  (void)hb::ledger::create_category(*l, "Takeaway", "expense");  // a top-level one of the same name
  const std::string text = HISTORY;
  const auto statements = hb::ledger::list_statements(text);
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[1].label, "'Savings' (Bank)");

  // "Groceries" stands in for the file's "Food" here.
  const std::string renamed = [&] {
    std::string t = text;
    // Each find starts from the beginning of the text, and the loop ends because the replacement
    // itself contains no "Food".
    for (std::size_t at; (at = t.find("Food")) != std::string::npos;) t.replace(at, 4, "Groceries");
    return t;
  }();
  // The preview for statement 0 reports the four Current rows and a note summing up that account
  // and the day-first reading.
  const auto preview = preview_import(*l, l.current, renamed, {.statement = 0});
  EXPECT_EQ(preview.inserted, 4);
  EXPECT_NE(preview.note.find("QIF, 2 accounts; account 'Current' (Bank), 4 transactions summing to -£5.50, "
                              "dates read day first."),
            std::string::npos)
      << preview.note;
  (void)import_csv(*l, l.current, renamed, {.statement = 0});
  (void)import_csv(*l, l.savings, renamed, {.statement = 1});
  // Balances are the sums the file implies.
  EXPECT_EQ(l->execAndGet("SELECT SUM(amount_pence) FROM transactions WHERE account_id = " +
                          std::to_string(l.current))
                .getInt64(),
            -550);
  EXPECT_EQ(l->execAndGet("SELECT SUM(amount_pence) FROM transactions WHERE account_id = " +
                          std::to_string(l.savings))
                .getInt64(),
            5000);
  // "Parent:Child" is that sub-category, not the top-level one of the child's name.
  EXPECT_EQ(l->execAndGet("SELECT category_id FROM transactions WHERE amount_pence = -2550").getInt64(),
            takeaway);
}
