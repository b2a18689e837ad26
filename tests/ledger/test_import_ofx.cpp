/*
 * Tests the OFX reader and the import path for OFX downloads. SGML with open leaves, SGML with
 * closed leaves and XML must yield the same statement head and rows, and the date and amount
 * helpers, text decoding and line-numbered errors are tested alone. Through preview_import and
 * import_csv the tests follow duplicates by the bank's transaction id, rollback, picking one of
 * several statements, remembering accounts by last four digits, and the bank-balance check. trn,
 * bank_statement, card_statement and ofx build files from pieces, and read gathers rows from
 * read_ofx's callback beside the returned head.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/import_balance.h"
#include "ledger/import_csv.h"
#include "ledger/ofx.h"
#include "ledger/statement_accounts.h"
#include "ledger/transactions.h"
#include "support/fixture_ledger.h"

using hb::ledger::import_csv;
using hb::ledger::OfxTransaction;
using hb::ledger::preview_import;
using hb::ledger::read_ofx;
using hb::test::error_of;

namespace {

const std::string SGML_HEADER =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
    "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n";

// One bank statement: SGML leaves left open, as most banks write them.
const std::string SGML_OPEN =
    SGML_HEADER +
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
    "<DTSERVER>20260331</SONRS></SIGNONMSGSRSV1>\n"
    "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STMTRS><CURDEF>GBP\n"
    "<BANKACCTFROM><BANKID>401234<ACCTID>12344321<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
    "<BANKTRANLIST><DTSTART>20260301<DTEND>20260331\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20260302120000.000[-5:EST]<TRNAMT>-4.50\n"
    "<FITID>A1<NAME>CORNER SHOP<MEMO>Card 1234</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20260301<TRNAMT>2500.00<FITID>A2\n"
    "<NAME>ACME LTD &amp; CO<MEMO>SALARY</STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>2495.50<DTASOF>20260331</LEDGERBAL>\n"
    "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";

// The same statement with every leaf closed.
const std::string SGML_CLOSED =
    SGML_HEADER +
    "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>GBP</CURDEF>"
    "<BANKACCTFROM><ACCTID>12344321</ACCTID></BANKACCTFROM><BANKTRANLIST>"
    "<STMTTRN><DTPOSTED>20260302</DTPOSTED><TRNAMT>-4.50</TRNAMT><FITID>A1</FITID>"
    "<NAME>CORNER SHOP</NAME><MEMO>Card 1234</MEMO></STMTTRN>"
    "<STMTTRN><DTPOSTED>20260301</DTPOSTED><TRNAMT>2500.00</TRNAMT><FITID>A2</FITID>"
    "<NAME>ACME LTD &amp; CO</NAME><MEMO>SALARY</MEMO></STMTTRN></BANKTRANLIST>"
    "<LEDGERBAL><BALAMT>2495.50</BALAMT><DTASOF>20260331</DTASOF></LEDGERBAL>"
    "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";

// The same statement as OFX 2.11 XML; NAME sits inside a PAYEE aggregate on the first row and an
// empty MEMO2 ends the second, and neither may change what is read.
const std::string XML =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>\n"
    "<OFX>\n <BANKMSGSRSV1>\n  <STMTTRNRS>\n   <STMTRS>\n    <CURDEF>GBP</CURDEF>\n"
    "    <BANKACCTFROM><ACCTID>12344321</ACCTID></BANKACCTFROM>\n    <BANKTRANLIST>\n"
    "     <STMTTRN><DTPOSTED>20260302</DTPOSTED><TRNAMT>-4.50</TRNAMT><FITID>A1</FITID>\n"
    "      <PAYEE><NAME>CORNER SHOP</NAME></PAYEE><MEMO>Card 1234</MEMO></STMTTRN>\n"
    "     <STMTTRN><DTPOSTED>20260301</DTPOSTED><TRNAMT>2500.00</TRNAMT><FITID>A2</FITID>\n"
    "      <NAME>ACME LTD &amp; CO</NAME><MEMO>SALARY</MEMO><MEMO2/></STMTTRN>\n"
    "    </BANKTRANLIST>\n    <LEDGERBAL><BALAMT>2495.50</BALAMT><DTASOF>20260331</DTASOF></LEDGERBAL>\n"
    "   </STMTRS>\n  </STMTTRNRS>\n </BANKMSGSRSV1>\n</OFX>\n";

// The head read_ofx returns plus the rows its callback received, in file order.
struct Read {
  hb::ledger::OfxHead head;
  std::vector<OfxTransaction> rows;
};

Read read(const std::string& text) {
  Read r;
  // The index passed to the callback is not needed here; push_back copies each row out of the
  // reference.
  r.head = read_ofx(text, [&](std::size_t, OfxTransaction& t) { r.rows.push_back(t); });
  return r;
}

// A card statement whose ACCTID leaf is left open; its fixed ledger balance of -62.30 on 31 March
// becomes bank_balance -6230 below.
std::string card_statement(const std::string& acctid, const std::string& rows) {
  return "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>GBP<CCACCTFROM><ACCTID>" + acctid +
         "</CCACCTFROM><BANKTRANLIST>" + rows +
         "</BANKTRANLIST><LEDGERBAL><BALAMT>-62.30<DTASOF>20260331</LEDGERBAL></CCSTMTRS></CCSTMTTRNRS>"
         "</CREDITCARDMSGSRSV1>";
}

// No LEDGERBAL here, so this statement carries no bank balance.
std::string bank_statement(const std::string& acctid, const std::string& rows) {
  return "<BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>GBP<BANKACCTFROM><ACCTID>" + acctid +
         "</BANKACCTFROM><BANKTRANLIST>" + rows + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>";
}

// Leaves are left open as in SGML_OPEN; the trailing newline puts each row on its own line.
std::string trn(const std::string& fitid, const std::string& date, const std::string& amount,
                const std::string& name) {
  return "<STMTTRN><DTPOSTED>" + date + "<TRNAMT>" + amount + "<FITID>" + fitid + "<NAME>" + name +
         "</STMTTRN>\n";
}

std::string ofx(const std::string& body) { return SGML_HEADER + "<OFX>" + body + "</OFX>\n"; }

// Returns the first column of the first row, so it serves for COUNT, SUM and a single amount
// alike.
std::int64_t count(hb::test::FixtureLedger& l, const std::string& sql) {
  return l->execAndGet(sql).getInt64();
}

}  // namespace

TEST(Ofx, ReadsSgmlWithAndWithoutClosingTagsAndXmlAlike) {
  for (const std::string* text : {&SGML_OPEN, &SGML_CLOSED, &XML}) {
    SCOPED_TRACE(text->substr(0, 40));
    const Read r = read(*text);
    ASSERT_EQ(r.head.statements.size(), 1u);
    const auto& s = r.head.statements[0];
    EXPECT_FALSE(s.credit_card);
    EXPECT_EQ(s.account_id, "12344321");
    EXPECT_EQ(s.currency, "GBP");
    EXPECT_EQ(s.ledger_balance, 249550);
    EXPECT_EQ(s.balance_date, "2026-03-31");
    EXPECT_EQ(s.transactions, 2);
    ASSERT_EQ(r.rows.size(), 2u);
    // Rows keep file order, not date order: A1 on 2 March precedes A2 on 1 March, and a DTPOSTED
    // with a time and zone still gives the day.
    EXPECT_EQ(r.rows[0].date, "2026-03-02");
    EXPECT_EQ(r.rows[0].pence, -450);
    EXPECT_EQ(r.rows[0].fitid, "A1");
    EXPECT_EQ(r.rows[0].name, "CORNER SHOP");
    EXPECT_EQ(r.rows[0].memo, "Card 1234");
    EXPECT_EQ(r.rows[1].pence, 250000);
    EXPECT_EQ(r.rows[1].name, "ACME LTD & CO");
    EXPECT_EQ(r.rows[1].memo, "SALARY");
  }
  EXPECT_EQ(read(SGML_OPEN).head.version, "1.02");
  EXPECT_EQ(read(XML).head.version, "2.11");
}

TEST(Ofx, DatesAndAmountsInTheirWrittenForms) {
  using hb::ledger::ofx_detail::_ofx_amount;
  using hb::ledger::ofx_detail::_ofx_date;
  // 20260229 fails because 2026 is not a leap year; seven digits, month 13, trailing text and an
  // empty string fail too.
  const std::vector<std::pair<std::string, std::optional<std::string>>> dates{
      {"20260301", "2026-03-01"},
      {"20260301120000", "2026-03-01"},
      {"20260301120000.000[-5:EST]", "2026-03-01"},
      {"20260229", std::nullopt},
      {"2026031", std::nullopt},
      {"20261301", std::nullopt},
      {"20260301X", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [text, want] : dates) EXPECT_EQ(_ofx_date(text), want) << text;
  // A comma counts as the decimal point (12,34 is 1234), one decimal is padded (+12.3 is 1230),
  // and zeros past the pence are allowed (-0.010 is -1) while 1.234 is not. Thousands separators,
  // exponents, a lone sign and the 14-digit figure give nullopt.
  const std::vector<std::pair<std::string, std::optional<hb::Pence>>> amounts{
      {"-4.50", -450},    {"+12.3", 1230},     {"12,34", 1234},         {"7", 700},
      {".5", 50},         {"-0.010", -1},      {"1.234", std::nullopt}, {"1,234.56", std::nullopt},
      {"", std::nullopt}, {"-", std::nullopt}, {"1e3", std::nullopt},   {"99999999999999", std::nullopt}};
  for (const auto& [text, want] : amounts) EXPECT_EQ(_ofx_amount(text), want) << text;
}

TEST(Ofx, Windows1252TextBecomesUtf8) {
  // The literal is split after \xA3 because a hex escape would otherwise take the following 3 as
  // one more digit.
  const std::string text = ofx(bank_statement("1", trn("X", "20260301", "-3.00",
                                                       "CAF\xC9 \xA3"
                                                       "3")));
  const Read r = read(text);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].name,
            "CAF\xC3\x89 \xC2\xA3"
            "3");
  EXPECT_EQ(r.head.encoding, hb::ledger::TextEncoding::windows1252);
}

TEST(Ofx, RefusesWhatItCannotReadNamingTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {ofx("<SIGNONMSGSRSV1><SONRS><CODE>0</SONRS></SIGNONMSGSRSV1>"),
       "the OFX file holds no bank or credit-card statement"},
      {ofx("<INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><CURDEF>GBP</INVSTMTRS></INVSTMTTRNRS></"
           "INVSTMTMSGSRSV1>"),
       "the OFX file holds only investment statements, which are not read"},
      {SGML_HEADER + "<OFX>\n<BANKMSGSRSV1><STMTTRNRS>\n<STMTRS><BANKTRANLIST>" +
           trn("1", "20260301", "1", "A"),
       "line 13: the statement never ends — the file may be cut short"},
      {SGML_HEADER + "<OFX>\n\n<BANKMSGSRSV1 <STMTRS>", "line 13: a tag is not closed with '>'"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(error_of([&] { (void)read(text); }), message);
  }
}

TEST(Ofx, ImportsIntoTheAccountWithTheSamePreviewAndRollback) {
  hb::test::FixtureLedger l;
  // The note names the version, one statement, the last four of 12344321, the row count and the
  // bank's balance with its date.
  const auto preview = preview_import(*l, l.current, SGML_OPEN);
  EXPECT_EQ(preview.inserted, 2);
  EXPECT_EQ(
      preview.note,
      "OFX 1.02, 1 statement, account ending 4321, 2 transactions, bank balance £2,495.50 on 2026-03-31.");
  EXPECT_EQ(preview.ledger_balance_after, 249550);  // an empty account: the two rows are all of it

  const auto result = import_csv(*l, l.current, SGML_OPEN, {.filename = "march.ofx"});
  EXPECT_EQ(result.inserted, 2);
  EXPECT_EQ(hb::ledger::list_imports(*l).front().source, "ofx");
  // The rows keep their FITIDs, and their sum, -450 + 250000, equals the bank's 249550.
  EXPECT_EQ(count(l, "SELECT COUNT(*) FROM transactions WHERE fitid IN ('A1', 'A2')"), 2);
  EXPECT_EQ(count(l, "SELECT SUM(amount_pence) FROM transactions"), 249550);

  // Rolled back, the rows no longer hold their ids: the same download imports again.
  (void)hb::ledger::rollback_import(*l, result.import_id);
  EXPECT_EQ(preview_import(*l, l.current, SGML_OPEN).inserted, 2);
}

TEST(Ofx, TheBanksIdDecidesDuplicatesAcrossDownloads) {
  hb::test::FixtureLedger l;
  const std::string first = ofx(bank_statement(
      "99", trn("F1", "20260301", "-3.00", "COFFEE") + trn("F2", "20260302", "-3.00", "COFFEE")));
  (void)import_csv(*l, l.current, first);
  // The next download repeats F2 and brings F3: the same coffee, same day,
  // same price as F2, but another transaction by the bank's id.
  const std::string second = ofx(bank_statement(
      "99", trn("F2", "20260302", "-3.00", "COFFEE") + trn("F3", "20260302", "-3.00", "COFFEE")));
  // F2 is a duplicate by its FITID, while F3 is inserted though its date, amount and name match F2
  // exactly.
  const auto result = import_csv(*l, l.current, second);
  EXPECT_EQ(result.inserted, 1);
  EXPECT_EQ(result.duplicate, 1);
  EXPECT_EQ(l->execAndGet("SELECT group_concat(fitid) FROM (SELECT fitid FROM transactions ORDER BY id)")
                .getString(),
            "F1,F2,F3");
}

TEST(Ofx, ARowWithAnIdStillMatchesOneTypedOrFromACsv) {
  hb::test::FixtureLedger l;
  (void)hb::ledger::add_transaction(*l, l.current, "2026-03-02", -450,
                                    {.payee_id = l.add_payee("Corner Shop")});
  // The typed row has no FITID, yet the OFX row matches it on the same day and amount, with the
  // payee in other letter case.
  const auto preview =
      preview_import(*l, l.current, ofx(bank_statement("1", trn("Z", "20260302", "-4.50", "CORNER SHOP"))));
  EXPECT_EQ(preview.inserted, 0);
  EXPECT_EQ(preview.duplicate, 1);
}

TEST(Ofx, SeveralStatementsEachIntoItsOwnAccountKnownByTheLastFourOnly) {
  hb::test::FixtureLedger l;
  const std::string text = ofx(bank_statement("55551111", trn("B1", "20260301", "-10.00", "RENT")) +
                               card_statement("4929000011119876", trn("C1", "20260303", "-62.30", "BOOKS")));
  const auto statements = hb::ledger::list_statements(text);
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0].label, "account ending 1111");
  EXPECT_EQ(statements[1].label, "credit card ending 9876");
  EXPECT_EQ(statements[1].bank_balance, -6230);

  (void)import_csv(*l, l.current, text, {.statement = 0});
  // statement picks by index from 0; here the card statement goes into the card account.
  const auto card = import_csv(*l, l.card, text, {.statement = 1});
  EXPECT_EQ(card.inserted, 1);
  // A charge on the card raises what is owed: stored in the debt frame.
  EXPECT_EQ(count(l, "SELECT amount_pence FROM transactions WHERE fitid = 'C1'"), 6230);
  EXPECT_EQ(count(l, "SELECT amount_pence FROM transactions WHERE fitid = 'B1'"), -1000);
  // The preview gives the balance after in the bank's sign, -6230, though the row is stored as
  // +6230.
  EXPECT_EQ(preview_import(*l, l.card, text, {.statement = 1}).ledger_balance_after, -6230);

  for (const auto& s : statements)
    hb::ledger::remember_account(*l, hb::ledger::StatementFormat::ofx, s.key, s.index ? l.card : l.current);
  EXPECT_EQ(hb::ledger::remembered_account(*l, hb::ledger::StatementFormat::ofx, statements[1].key), l.card);
  // Only endings are stored: 5555 opens the bank number and 0000 sits inside the card number, so
  // neither is found.
  EXPECT_EQ(
      count(
          l,
          "SELECT COUNT(*) FROM statement_accounts WHERE id_ending LIKE '%5555%' OR id_ending LIKE '%0000%'"),
      0);
  // Indexes start at 0 but the message counts from 1, so index 2 is reported as number 3.
  EXPECT_EQ(error_of([&] { (void)import_csv(*l, l.current, text, {.statement = 2}); }),
            "the file holds 2 statement(s); there is no number 3");
}

TEST(Ofx, TheBanksBalanceBesideTheLedgersAndTheOpeningBalanceThatMakesThemAgree) {
  hb::test::FixtureLedger l;
  // Today's balance typed in as the opening balance, then older history imported: counted twice.
  hb::ledger::edit_account(*l, l.current, {.opening_pence = 123456});
  // A row after the bank's balance date is not part of what it says.
  (void)hb::ledger::add_transaction(*l, l.current, "2026-04-02", -999, {.memo = "later"});
  auto check = hb::ledger::balance_check(preview_import(*l, l.current, SGML_OPEN));
  ASSERT_TRUE(check);
  // 123456 opening plus 249550 from the two rows is 373006; the -999 row dated 2 April is after 31
  // March and left out.
  EXPECT_EQ(hb::ledger::balance_sentence(*check),
            "The bank says £2,495.50 after 31 Mar 2026; your ledger will say £3,730.06 — £1,234.56 apart.");
  (void)import_csv(*l, l.current, SGML_OPEN);
  // Run after the import, so the ledger on 2026-03-31 then equals the bank's 249550.
  hb::ledger::agree_opening_balance(*l, l.current, *check);
  EXPECT_EQ(hb::ledger::ledger_balance_on(*l, l.current, "2026-03-31"), 249550);
  // Both rows are now duplicates, so the preview adds nothing and the sentence reports agreement.
  check = hb::ledger::balance_check(preview_import(*l, l.current, SGML_OPEN));
  EXPECT_EQ(hb::ledger::balance_sentence(*check),
            "The bank says £2,495.50 after 31 Mar 2026; your ledger will say the same.");

  // A card: the bank's balance is minus while money is owed; the opening balance is what was owed.
  hb::ledger::edit_account(*l, l.card, {.opening_pence = 10000});
  const std::string card = ofx(card_statement("9876", trn("C1", "20260303", "-62.30", "BOOKS")));
  check = hb::ledger::balance_check(preview_import(*l, l.card, card));
  ASSERT_TRUE(check);
  // 10000 owed at opening plus the 6230 charge is 16230 owed, given as -16230 against the bank's
  // -6230; the gap is the opening balance.
  EXPECT_EQ(check->ledger, -16230);
  EXPECT_EQ(check->apart(), 10000);
  (void)import_csv(*l, l.card, card);
  hb::ledger::agree_opening_balance(*l, l.card, *check);
  EXPECT_EQ(count(l, "SELECT opening_balance_pence FROM accounts WHERE id = " + std::to_string(l.card)), 0);
}
