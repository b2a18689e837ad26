// What a CSV statement says beyond its rows: the bank's running balance,
// set beside what the ledger will say as an OFX statement's balance is, and
// the column titles that tell one bank's statements from another's, so the
// account it went into last time is remembered.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/import_balance.h"
#include "ledger/import_csv.h"
#include "ledger/statement_accounts.h"
#include "ledger/transactions.h"
#include "support/fixture_ledger.h"

namespace hb::ledger {
namespace {

// In both orders the expected balance is the Rent row's 1290.00, the last of the latest day's rows
// in time order; a column titled Available balance is not taken as the balance.
TEST(CsvBalance, TheLatestRowsBalanceWhicheverWayTheFileRuns) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<Pence> bank;
    std::string date;
  };
  const std::vector<Case> cases = {
      {"oldest first",
       "Date,Description,Amount,Balance\n01/03/2026,Shop,-10.00,90.00\n31/03/2026,Salary,2000.00,2090.00\n"
       "31/03/2026,Rent,-800.00,1290.00\n",
       129000, "2026-03-31"},
      {"newest first",
       "Date,Description,Amount,Balance\n31/03/2026,Rent,-800.00,1290.00\n31/03/2026,Salary,2000.00,2090.00\n"
       "01/03/2026,Shop,-10.00,90.00\n",
       129000, "2026-03-31"},
      {"paid in / paid out, overdrawn",
       "Date,Description,Paid out,Paid in,Running balance\n02/03/2026,Shop,25.00,,-15.50\n", -1550,
       "2026-03-02"},
      {"no balance column", "Date,Description,Amount\n02/03/2026,Shop,-25.00\n", std::nullopt, ""},
      {"available balance is not the ledger's",
       "Date,Description,Amount,Available balance\n02/03/2026,Shop,-25.00,500.00\n", std::nullopt, ""},
      {"latest balance unreadable",
       "Date,Description,Amount,Balance\n01/03/2026,A,-1.00,9.00\n02/03/2026,B,-1.00,\n", std::nullopt,
       "2026-03-02"},
  };
  // The date is checked only where a balance is expected; an unreadable latest balance gives none
  // even though an earlier row has one.
  for (const Case& c : cases) {
    test::FixtureLedger l;
    const Preview preview = preview_import(*l, l.current, c.text);
    EXPECT_EQ(preview.facts.bank_balance, c.bank) << c.name;
    if (c.bank) EXPECT_EQ(preview.facts.bank_balance_date, c.date) << c.name;
  }
}

// Opening 1290.00 plus the imported -10 + 2000 - 800 gives 2480.00, 1190.00 above the bank;
// agreeing the opening balance brings the ledger to the bank's 1290.00 on the statement's last
// day.
TEST(CsvBalance, OpeningBalanceTypedTodayThenHistoryImportedIsShownApartAndCanBeAgreed) {
  test::FixtureLedger l;
  edit_account(*l, l.current, {.opening_pence = 129000});  // today's balance, typed in first
  const std::string text =
      "Date,Description,Amount,Balance\n01/03/2026,Shop,-10.00,90.00\n31/03/2026,Salary,2000.00,2090.00\n"
      "31/03/2026,Rent,-800.00,1290.00\n";
  const auto check = balance_check(preview_import(*l, l.current, text));
  ASSERT_TRUE(check);
  EXPECT_EQ(balance_sentence(*check),
            "The bank says £1,290.00 after 31 Mar 2026; your ledger will say £2,480.00 — £1,190.00 apart.");
  (void)import_csv(*l, l.current, text);
  agree_opening_balance(*l, l.current, *check);
  EXPECT_EQ(ledger_balance_on(*l, l.current, "2026-03-31"), 129000);
}

TEST(CsvStatementKey, TheColumnTitlesAloneTellOneBanksStatementsFromAnothers) {
  const std::string march = "Date,Description,Amount\n01/03/2026,Shop,-1.00\n";
  const std::string april = "date, description ,AMOUNT\n02/04/2026,Cafe,-2.00\n";
  const std::string above = "Account number 12345678\n\nDate,Description,Amount\n01/03/2026,Shop,-1.00\n";
  const std::string card = "Date,Description,Amount,Balance\n01/03/2026,Shop,-1.00,5.00\n";
  // The key is the header's titles, lower-cased and trimmed, joined by commas, so april's spaced,
  // upper-case titles give march's key and an extra Balance column gives another.
  EXPECT_EQ(csv_header_key(march), "header:date,description,amount");
  EXPECT_EQ(csv_header_key(april), csv_header_key(march));
  EXPECT_EQ(csv_header_key(above), csv_header_key(march)) << "the lines above the header never count";
  EXPECT_NE(csv_header_key(card), csv_header_key(march));
  EXPECT_EQ(csv_header_key("01/03/2026,Shop,-1.00\n02/03/2026,Cafe,-2.00\n"), "")
      << "no header: nothing to go by";

  // The account remembered under march's key is offered for april's file, which shares that key,
  // but not for the card layout.
  test::FixtureLedger l;
  EXPECT_FALSE(preview_import(*l, l.current, march).remembered_account_id);
  remember_account(*l, StatementFormat::csv, list_statements(march).at(0).key, l.savings);
  EXPECT_EQ(preview_import(*l, l.current, april).remembered_account_id, l.savings);
  EXPECT_FALSE(preview_import(*l, l.current, card).remembered_account_id);
}

}  // namespace
}  // namespace hb::ledger
