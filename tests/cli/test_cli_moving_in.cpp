// OFX and QIF files through the tool: the statements of a file, one of them
// imported into the account it is mapped to (and remembered), the bank's
// balance agreed, and another program's QIF history moved in and rolled back.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/cli_run.h"
#include "support/temp_ledger.h"

namespace {

// Like the import tests' Ledger, it writes test files as raw bytes, and it adds a lookup of an
// account's balance by name.
struct Ledger : hb::test::CliLedger {
  std::string file(const std::string& name, const std::string& bytes) const {
    const auto p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::int64_t balance(const std::string& account) const {
    const auto accounts = json({"accounts"})["accounts"];
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      // The balance is in pence, taken from the accounts command's JSON.
      if (accounts[i]["name"].as_string() == account) return accounts[i]["balance_pence"].as_int();
    }
    // -1 means no account has that name, a value none of these tests expects.
    return -1;
  }
};

// Named .txt: the content, not the name, says what it is.
const std::string TWO_STATEMENTS =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n"
    "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>GBP<BANKACCTFROM><ACCTID>55551111</BANKACCTFROM>"
    "<BANKTRANLIST><STMTTRN><DTPOSTED>20260301<TRNAMT>-10.00<FITID>B1<NAME>RENT</STMTTRN>"
    "<STMTTRN><DTPOSTED>20260302<TRNAMT>2000.00<FITID>B2<NAME>SALARY</STMTTRN></BANKTRANLIST>"
    "<LEDGERBAL><BALAMT>1990.00<DTASOF>20260331</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1>"
    "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CCACCTFROM><ACCTID>4929000011119876</CCACCTFROM>"
    "<BANKTRANLIST><STMTTRN><DTPOSTED>20260303<TRNAMT>-62.30<FITID>C1<NAME>BOOKS</STMTTRN></BANKTRANLIST>"
    "</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\n";

}  // namespace

TEST(CliMovingIn, EachStatementOfAnOfxFileIntoItsAccountRemembered) {
  const Ledger l;
  // --create makes the ledger and its default accounts before the first import.
  ASSERT_EQ(l.run({"--create", "accounts"}).code, 0);
  const std::string file = l.file("download.txt", TWO_STATEMENTS);
  // With no --statement, the first statement is imported: -10.00 and +2000.00 give 199000 pence.
  ASSERT_EQ(l.run({"import", "Current Account", file}).code, 0);
  const auto card = l.run({"import", "Credit Card", file, "--statement", "2"});
  ASSERT_EQ(card.code, 0) << card.err;
  EXPECT_EQ(l.balance("Current Account"), 199000);
  // The card's -62.30 charge shows as a balance of 6230 on the card account.
  EXPECT_EQ(l.balance("Credit Card"), 6230);
  // Each statement is listed with the account it was imported into, remembered from the imports
  // above.
  const auto statements = l.json({"statements", file})["statements"];
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0]["account_name"].as_string(), "Current Account");
  // The card statement's label ends with the last four digits of its account id.
  EXPECT_EQ(statements[1]["label"].as_string(), "credit card ending 9876");
  EXPECT_EQ(statements[1]["account_name"].as_string(), "Credit Card");
  const auto again = l.json({"preview", "Credit Card", file, "--statement", "2"});
  // Previewing the card statement again finds its one transaction already there.
  EXPECT_EQ(again["duplicate"].as_int(), 1);
  // Asking for statement 3 of a two-statement file is refused, naming how many the file holds.
  EXPECT_EQ(l.run({"import", "Credit Card", file, "--statement", "3"}).err,
            "the file holds 2 statement(s); there is no number 3\n");
}

TEST(CliMovingIn, AgreeBalanceSetsTheOpeningBalanceFromTheBanksFigure) {
  const Ledger l;
  ASSERT_EQ(l.run({"--create", "accounts"}).code, 0);
  // Today's balance typed in first, before the older statement.
  ASSERT_EQ(l.run({"add-account", "Joint", "--opening", "1990.00"}).code, 0);
  const std::string file = l.file("download.ofx", TWO_STATEMENTS);
  const auto preview = l.run({"preview", "Joint", file});
  // The ledger would show 1990 opening plus 1990 from the statement, 3980 in all. The bank's
  // closing balance is 1990, so they are 1990 apart.
  EXPECT_NE(preview.out.find("The bank says £1,990.00 after 31 Mar 2026; your ledger will say £3,980.00 — "
                             "£1,990.00 apart."),
            std::string::npos)
      << preview.out;
  // --agree-balance moves the opening balance so the balance after import equals the bank's
  // 1990.00.
  ASSERT_EQ(l.run({"import", "Joint", file, "--agree-balance"}).code, 0);
  EXPECT_EQ(l.balance("Joint"), 199000);
}

TEST(CliMovingIn, AQifHistoryMovesInWholeAndRollsBackWhole) {
  const Ledger l;
  ASSERT_EQ(l.run({"--create", "accounts"}).code, 0);
  // The QIF file lists two accounts. Everyday has 100.00 in, a 50.00 transfer to Rainy day and a
  // 30.00 spend, ending at 20.00. Rainy day has the matching 50.00 in.
  const std::string file = l.file(
      "history.qif",
      "!Option:AutoSwitch\n!Account\nNEveryday\nTBank\n^\nNRainy day\nTBank\n^\n!Clear:AutoSwitch\n"
      "!Account\nNEveryday\nTBank\n^\n!Type:Bank\nD01/02/2024\nT100.00\nPOpening Balance\nL[Everyday]\n^\n"
      "D14/02/2024\nT-50.00\nPTo rainy day\nL[Rainy day]\n^\nD15/02/2024\nT-30.00\nPShop\nLFood:Takeaway\n^\n"
      "!Account\nNRainy day\nTBank\n^\n!Type:Bank\nD14/02/2024\nT50.00\nPFrom everyday\nL[Everyday]\n^\n");
  // --map sends Rainy day into the existing Savings Account. Everyday, unmapped, would become a
  // new account, so its account_id is null.
  const auto preview = l.json({"preview-history", file, "--map", "Rainy day=Savings Account"});
  ASSERT_EQ(preview["accounts"].size(), 2u);
  EXPECT_EQ(preview["accounts"][0]["closing_sum"].as_int(), 2000);
  EXPECT_TRUE(preview["accounts"][0]["account_id"].is_null());  // a new one
  const auto result = l.json({"import-history", file, "--map", "Rainy day=Savings Account"});
  // The -50.00 and +50.00 legs that name each other become one transfer.
  EXPECT_EQ(result["transfers"].as_int(), 1);
  EXPECT_EQ(l.balance("Everyday"), 2000);
  EXPECT_EQ(l.balance("Savings Account"), 5000);
  // A rollback takes every row of the history import back out of both accounts.
  ASSERT_EQ(l.run({"rollback", std::to_string(result["import_id"].as_int())}).code, 0);
  EXPECT_EQ(l.balance("Everyday"), 0);
  EXPECT_EQ(l.balance("Savings Account"), 0);
  // A --map name that the file does not hold is refused, naming it.
  EXPECT_EQ(l.run({"import-history", file, "--map", "Nowhere=new"}).err,
            "the file holds no account called 'Nowhere'\n");
}
