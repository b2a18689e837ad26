// Statements as UK banks export them: each fixture is one layout form, read
// row by row (date, signed pence, payee and memo) with what the reader says
// it did.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ledger/error.h"
#include "ledger/import_csv.h"
#include "ledger/import_parse.h"
#include "ledger/statement_text.h"
#include "support/fixture_ledger.h"

using hb::Pence;
using hb::ledger::Field;
using hb::ledger::read_rows;
using hb::ledger::ReadFacts;
using hb::ledger::TextEncoding;

namespace {

// Reads the fixture in binary mode so byte-order marks, UTF-16 bytes and CR LF endings reach the
// decoder untouched. A file that fails to open leaves the stream empty instead of throwing, so
// this check names the missing file and the row-count assertion in the caller then fails.
std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(HB_TEST_DATA_DIR) / "statements" / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_FALSE(bytes.str().empty()) << name;
  return bytes.str();
}

// One row the reader must return. n is the record's number in the source, counting the header and
// skipped lines: in lines_above.csv seven skipped lines and the header put the first row at 9.
// pence is signed, minus for money out. payee is the cleaned name and memo the cell as written,
// which is why amounts.csv expects PADDED SHOP as payee but keeps the spaces in the memo.
struct Row {
  std::int64_t n;
  const char* date;
  Pence pence;
  const char* payee;
  const char* memo;
};

// One fixture and all read_rows must report for it: is_card is passed in as the account kind,
// facts is compared whole, note is what read_note makes of those facts, and rows come in order.
struct Layout {
  const char* file;
  bool is_card;
  ReadFacts facts;
  const char* note;
  std::vector<Row> rows;
};

// Starts from a default ReadFacts and runs each setter in turn; the captureless lambdas in the
// table convert to these function pointers. Fields no setter touches keep their defaults, so the
// whole-struct comparison also checks that the reader set nothing else. An empty list gives the
// same value as {}.
ReadFacts facts(std::initializer_list<void (*)(ReadFacts&)> set) {
  ReadFacts f;
  for (auto s : set) s(f);
  return f;
}

}  // namespace

TEST(ImportLayouts, ReadsEveryLayoutFormRowByRow) {
  const Layout layouts[] = {
      {"lines_above.csv",
       false,
       facts({[](ReadFacts& f) { f.lines_skipped = 7; },
              [](ReadFacts& f) {
                // 222386 pence is £2,223.86. The expected note speaks only of the skipped lines,
                // so read_note does not mention a bank balance.
                f.bank_balance = 222386;
                f.bank_balance_date = "2026-03-05";
              }}),
       "Skipped 7 line(s) above the header row.",
       {{9, "2026-03-02", -1250, "TESCO STORES 2231", "TESCO STORES 2231"},
        {10, "2026-03-03", 110000, "SALARY ACME LTD", "SALARY ACME LTD"},
        {11, "2026-03-04", -9500, "COUNCIL TAX", "COUNCIL TAX"},
        {12, "2026-03-05", -320, "Card payment", "Card payment"}}},
      {"no_header.csv",
       false,
       facts({[](ReadFacts& f) { f.no_header = true; }}),
       "No header row: columns taken from their contents.",
       {{1, "2026-03-02", -1250, "TESCO STORES 2231", "TESCO STORES 2231"},
        {2, "2026-03-03", -4599, "AMAZON MKTPLACE PMTS, AMAZON.CO.UK", "AMAZON MKTPLACE PMTS, AMAZON.CO.UK"},
        {3, "2026-03-05", 400, "REFUND FROM CORNER SHOP", "REFUND FROM CORNER SHOP"},
        {5, "2026-03-06", -280, "TFL TRAVEL CH", "TFL TRAVEL CH"}}},
      {"dates.csv",
       false,
       facts({[](ReadFacts& f) { f.pending_rows = 1; }}),
       "1 pending row(s) left out.",
       {{2, "2026-03-02", -310, "COFFEE HOUSE", "COFFEE HOUSE"},
        {3, "2026-03-02", -1200, "BOOKSHOP", "BOOKSHOP"},
        {4, "2026-03-12", -175, "BUS FARE", "BUS FARE"},
        {5, "2026-03-10", -2500, "GYM", "GYM"},
        {6, "2019-03-02", 5000, "OLD CHEQUE", "OLD CHEQUE"},
        {8, "2026-03-01", 2000, "APP TOPUP", "APP TOPUP"},
        {9, "2018-02-25", 12, "INTEREST PAID", "INTEREST PAID"}}},
      {"app_local_amount.csv",
       false,
       {},
       "",
       {{2, "2026-03-01", -450, "Pret A Manger", "PRET A MANGER PARIS"},
        {3, "2026-03-02", 110000, "Acme Ltd", "ACME LTD SALARY"},
        {4, "2026-03-03", -1200, "Uber", "UBER TRIP"},
        {5, "2026-03-04", -2345, "Tesco", "TESCO STORES"}}},
      {"fee_column.csv",
       false,
       facts({[](ReadFacts& f) {
         // A balance with no other fact set gives an empty note.
         f.bank_balance = 12400;
         f.bank_balance_date = "2026-03-04";
       }}),
       "",
       {{2, "2026-03-01", -450, "Pret A Manger", "Pret A Manger"},
        {3, "2026-03-02", 10000, "Top-up by *1234", "Top-up by *1234"},
        {4, "2026-03-03", -5050, "Exchanged to EUR", "Exchanged to EUR"},
        {5, "2026-03-04", -2100, "Cash at Post Office", "Cash at Post Office"}}},
      {"amounts.csv",
       false,
       {},
       "",
       {{2, "2026-03-01", 110000, "SALARY ACME", "SALARY ACME"},
        {3, "2026-03-02", -1250, "Card payment TESCO", "Card payment TESCO"},
        {4, "2026-03-03", 400, "REFUND", "REFUND"},
        {5, "2026-03-04", -725, "PADDED SHOP", "  PADDED SHOP  "},
        {6, "2026-03-05", 15, "INTEREST", "INTEREST"},
        {7, "2026-03-06", -3000, "GAS BILL", "GAS BILL"}}},
      {"money_out_negative.csv",
       false,
       facts({[](ReadFacts& f) { f.balance_rows = 2; },
              [](ReadFacts& f) {
                // The two balance lines are counted in balance_rows and kept out of rows, while
                // 118750 pence is still taken as the bank's figure.
                f.bank_balance = 118750;
                f.bank_balance_date = "2026-03-04";
              }}),
       "2 opening/closing balance line(s) left out.",
       {{3, "2026-03-02", -1250, "TESCO", "TESCO"},
        {4, "2026-03-03", 110000, "SALARY", "SALARY"},
        {5, "2026-03-04", -90000, "RENT", "RENT"}}},
      {"semicolon.csv",
       false,
       facts({[](ReadFacts& f) { f.delimiter = ';'; },
              [](ReadFacts& f) {
                // SMITH; J RENT keeps its semicolon within one cell, so splitting on ';' does not
                // cut inside that field.
                f.bank_balance = 118510;
                f.bank_balance_date = "2026-03-04";
              }}),
       "Semicolon-separated.",
       {{2, "2026-03-01", -1250, "TESCO, LONDON", "TESCO, LONDON"},
        {3, "2026-03-02", -90000, "SMITH; J RENT", "SMITH; J RENT"},
        {4, "2026-03-03", 110000, "SALARY", "SALARY"},
        {5, "2026-03-04", -240, "COFFEE, CAFE", "COFFEE, CAFE"}}},
      {"card_positive.csv",
       true,
       facts({[](ReadFacts& f) { f.card_charges_positive = true; }}),
       "Card statement with charges as plus amounts: signs turned, as its payment and refund rows show.",
       {{2, "2026-03-01", -4500, "AMAZON MARKETPLACE", "AMAZON MARKETPLACE"},
        {3, "2026-03-02", -1999, "TESCO", "TESCO"},
        {4, "2026-03-05", 10000, "PAYMENT RECEIVED - THANK YOU", "PAYMENT RECEIVED - THANK YOU"},
        {5, "2026-03-07", 1000, "REFUND AMAZON", "REFUND AMAZON"},
        {6, "2026-03-09", -3250, "TRAINLINE", "TRAINLINE"}}},
      {"card_two_columns.csv",
       true,
       facts({[](ReadFacts& f) { f.no_header = true; }, [](ReadFacts& f) { f.card_columns_swapped = true; }}),
       "No header row: columns taken from their contents. Card statement without a header: purchases read as "
       "money out and payments as money in.",
       {{1, "2026-03-02", -4500, "AMAZON MARKETPLACE", "AMAZON MARKETPLACE"},
        {2, "2026-03-03", -1999, "TESCO STORES", "TESCO STORES"},
        {3, "2026-03-05", 10000, "PAYMENT RECEIVED - THANK YOU", "PAYMENT RECEIVED - THANK YOU"},
        {4, "2026-03-07", -3250, "TRAINLINE", "TRAINLINE"}}},
      {"card_cr_column.csv",
       true,
       facts({[](ReadFacts& f) { f.credits_marked = true; }}),
       "Amounts without a sign: rows marked CR read as money in, the rest as money out.",
       {{2, "2026-03-02", -4500, "AMAZON MARKETPLACE", "AMAZON MARKETPLACE"},
        {3, "2026-03-03", -1999, "TESCO STORES", "TESCO STORES"},
        {4, "2026-03-05", 110000, "PAYMENT RECEIVED - THANK YOU", "PAYMENT RECEIVED - THANK YOU"},
        {5, "2026-03-06", 1000, "AMAZON REFUND", "AMAZON REFUND"},
        {6, "2026-03-07", -3250, "TRAINLINE", "TRAINLINE"}}},
      {"spaced_semicolon.csv",
       false,
       facts({[](ReadFacts& f) { f.delimiter = ';'; },
              [](ReadFacts& f) {
                f.bank_balance = 18330;
                f.bank_balance_date = "2019-03-14";
              }}),
       "Semicolon-separated.",
       {{2, "2019-03-02", -1250, "Tesco", " Tesco "},
        {3, "2019-03-03", 10000, "Top-Up by *1234", " Top-Up by *1234 "},
        {4, "2019-03-14", -420, "Pret A Manger", " Pret A Manger "}}},
      {"decimal_comma.csv",
       false,
       facts({[](ReadFacts& f) { f.delimiter = ';'; }, [](ReadFacts& f) { f.decimal_comma = true; }}),
       "Semicolon-separated. Amounts written with a decimal comma: 1,50 read as 1.50.",
       {{2, "2024-02-01", -150, "TESCO", "TESCO"},
        {3, "2024-02-02", 123456, "SALARY", "SALARY"},
        {4, "2024-02-03", -300, "COFFEE", "COFFEE"}}},
      {"blocks.txt",
       false,
       facts({[](ReadFacts& f) { f.blocks = true; }, [](ReadFacts& f) { f.pending_rows = 1; }}),
       "Read as blocks of Date, Description and Amount lines. 1 pending row(s) left out.",
       {{3, "2026-03-02", -1250, "TESCO STORES", "TESCO STORES"},
        {8, "2026-03-03", 110000, "SALARY ACME LTD", "SALARY ACME LTD"},
        {18, "2026-03-04", -9500, "COUNCIL TAX", "COUNCIL TAX"}}},
      {"windows1252.csv",
       false,
       facts({[](ReadFacts& f) { f.encoding = TextEncoding::windows1252; }}),
       "Not UTF-8: read as Windows-1252 text.",
       {{2, "2026-03-01", -310, "CAF\u00C9 NERO", "CAF\u00C9 NERO"},
        {3, "2026-03-02", -500, "\u201CQUOTED\u201D SHOP", "\u201CQUOTED\u201D SHOP"},
        {4, "2026-03-03", 1200, "REFUND \u00A3 BACK", "REFUND \u00A3 BACK"},
        {5, "2026-03-04", -100, "PLAIN", "PLAIN"}}},
      {"utf16.csv",
       false,
       facts({[](ReadFacts& f) { f.encoding = TextEncoding::utf16le; },
              [](ReadFacts& f) { f.delimiter = '\t'; }}),
       "Read as UTF-16LE text. Tab-separated.",
       {{2, "2026-03-01", -310, "CAF\u00C9 NERO", "CAF\u00C9 NERO"},
        {3, "2026-03-02", -500, "TESCO", "TESCO"},
        {4, "2026-03-03", 110000, "SALARY", "SALARY"},
        {5, "2026-03-04", 200, "REFUND \u00A3", "REFUND \u00A3"}}},
  };
  // Each fixture's raw bytes go through read_rows, so decoding, header search and column mapping
  // are all under test; SCOPED_TRACE adds the file name to every failure inside.
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.file);
    const auto parsed = read_rows(fixture(layout.file), {.is_card = layout.is_card});
    EXPECT_EQ(parsed.facts, layout.facts);
    EXPECT_EQ(hb::ledger::read_note(parsed.facts), layout.note);
    // ASSERT rather than EXPECT: a short result would make the indexing below read past
    // parsed.rows.
    ASSERT_EQ(parsed.rows.size(), layout.rows.size());
    for (std::size_t i = 0; i < layout.rows.size(); ++i) {
      const auto& got = parsed.rows[i];
      const Row& want = layout.rows[i];
      // Gaps in n are records the reader did not return, such as 4 in no_header.csv and 7 in
      // dates.csv; in blocks.txt the rows sit at 3, 8 and 18.
      EXPECT_EQ(got.n, want.n) << i;
      EXPECT_EQ(got.date, std::optional<std::string>(want.date)) << i;
      EXPECT_EQ(got.pence, std::optional<Pence>(want.pence)) << i;
      // payee_name is the cleaned name and the memo comes through text(Field::memo); they differ
      // where the file has separate columns, as in app_local_amount.csv.
      EXPECT_EQ(got.payee_name, want.payee) << i;
      EXPECT_EQ(got.text(Field::memo), want.memo) << i;
    }
  }
}

TEST(ImportLayouts, ReadsDatesAndAmountsAsBanksWriteThem) {
  // Each written date must come out as an ISO date. Times and offsets are dropped and the written
  // day kept: 2026-03-01T09:12:40.123+01:00 stays 1 March and is not moved to UTC. A two-digit
  // year as in 10 Mar 26 lands in 2026, the ordinal 2nd and the four-letter Sept are read, and a
  // leading apostrophe is ignored.
  const std::pair<const char*, const char*> dates[] = {
      {"02 Mar 2026", "2026-03-02"},
      {"2 March 2026", "2026-03-02"},
      {"12-Mar-2026", "2026-03-12"},
      {"10 Mar 26", "2026-03-10"},
      {"Mar 2, 2019", "2019-03-02"},
      {"2nd Sept 2026", "2026-09-02"},
      {"2026-03-01 09:12:40", "2026-03-01"},
      {"2018-02-25 12:34:56 +0000", "2018-02-25"},
      {"2026-03-01T09:12:40Z", "2026-03-01"},
      {"2026-03-01T09:12:40.123+01:00", "2026-03-01"},
      {"01/03/2026 09:12", "2026-03-01"},
      {"'01/03/2026", "2026-03-01"},
      // Still unreadable: not a real day, not a time, trailing words, month first in digits.
      {"30 Feb 2026", nullptr},
      {"2026-03-01 25:00", nullptr},
      {"2026-03-01 later", nullptr},
      {"Mar 2026", nullptr},
      {"03/31/2026", nullptr},
      {"Pending", nullptr},
      {"Marchember 2 2026", nullptr},
  };
  // A nullptr in the table stands for nullopt: 03/31/2026 fails because digits are read day first
  // and there is no month 31, and 30 Feb 2026 because the day does not exist.
  for (const auto& [text, iso] : dates) {
    EXPECT_EQ(hb::ledger::parse_statement_date(text), iso ? std::optional<std::string>(iso) : std::nullopt)
        << text;
  }
  // The sign comes from + or -, brackets or a CR/DR mark, and the mark wins over a minus: -45.60
  // CR is 4560 and (45.60) dr is -4560. Spaces around the figure or between sign and £ are
  // allowed; a space as thousands separator, a mark with no figure, or an unknown mark like XR
  // gives nullopt.
  const std::pair<const char*, std::optional<Pence>> amounts[] = {
      {"+ £1,100.00", 110000}, {"- £12.50", -1250},        {"£ 12.50", 1250},     {"45.60 CR", 4560},
      {"45.60DR", -4560},      {"-45.60 CR", 4560},        {"(45.60) dr", -4560}, {"'-12.50", -1250},
      {"   7.25   ", 725},     {"1 234.56", std::nullopt}, {"CR", std::nullopt},  {"12.50 XR", std::nullopt},
  };
  for (const auto& [text, pence] : amounts)
    EXPECT_EQ(hb::ledger::parse_statement_amount(text), pence) << text;
}

TEST(ImportLayouts, MapsExtraHeadersButNeverTheHoldersOwnAccount) {
  using hb::ledger::HeaderMapping;
  const struct {
    std::vector<std::string> headers;
    HeaderMapping mapping;
  } cases[] = {
      {{"TransactionDate", "Name", "Reference", "Value"},
       {{Field::date, 0}, {Field::payee, 1}, {Field::memo, 2}, {Field::amount, 3}}},
      {{"Date Processed", "Counter Party", "Money Out", "Money In"},
       {{Field::date, 0}, {Field::payee, 1}, {Field::debit, 2}, {Field::credit, 3}}},
      {{"Entry Date", "Amount (GBP)", "Fee"}, {{Field::date, 0}, {Field::amount, 1}, {Field::fee, 2}}},
      // A file the alias lists already read keeps its mapping: "Created" is not
      // the date when "Date" is there.
      {{"Created", "Date", "Amount"}, {{Field::date, 1}, {Field::amount, 2}}},
      {{"Account Name", "Account Number", "Sort Code", "Account", "Balance", "Date", "Paid in", "Paid out"},
       {{Field::date, 5}, {Field::credit, 6}, {Field::debit, 7}}},
  };
  // Comparing whole mappings checks the absent fields too: in the last case Account Name, Account
  // Number, Sort Code, Account and Balance map to nothing, leaving the date and the Paid in/Paid
  // out pair. The first header labels a failure.
  for (const auto& c : cases) {
    EXPECT_EQ(hb::ledger::map_statement_headers(c.headers), c.mapping) << c.headers.front();
  }
}

TEST(ImportLayouts, LooksForTheHeaderInTheFirstTwentyRecordsOnly) {
  // Builds a file with the given number of two-cell title lines, then the header and one data row,
  // so the header is record titles + 1.
  const auto with_titles = [](int titles) {
    std::string text;
    for (int i = 0; i < titles; ++i) text += "Title line " + std::to_string(i) + ",x\n";
    return text + "Date,Description,Amount\n01/03/2026,SHOP,-1.00\n";
  };
  // With 19 titles the header is the 20th record, the last one searched: 19 lines skipped and the
  // -1.00 row read as -100 pence.
  const auto found = read_rows(with_titles(19));
  EXPECT_EQ(found.facts.lines_skipped, 19);
  ASSERT_EQ(found.rows.size(), 1u);
  EXPECT_EQ(found.rows[0].pence, -100);
  // The header as the 21st record is not looked for: the first line is the header.
  const auto missed = read_rows(with_titles(20));
  EXPECT_EQ(missed.facts.lines_skipped, 0);
  EXPECT_TRUE(missed.mapping.empty());
}

// decode_statement returns UTF-8 text and the encoding it chose. A UTF-8 byte-order mark is
// dropped, bytes that are not valid UTF-8 are read as Windows-1252, and FF FE or FE FF marks
// select UTF-16 little- or big-endian, where a surrogate pair becomes one four-byte UTF-8
// character.
TEST(ImportLayouts, DecodesStatementBytes) {
  const struct {
    std::string bytes;
    std::string text;
    TextEncoding encoding;
  } cases[] = {
      {"Date\n", "Date\n", TextEncoding::utf8},
      {"\xEF\xBB\xBF\xC2\xA3", "\xC2\xA3", TextEncoding::utf8},
      {"\xA3\x80\x81", "\xC2\xA3\xE2\x82\xAC\xC2\x81", TextEncoding::windows1252},
      {std::string("\xFF\xFE\xA3\x00\x3D\xD8\x00\xDE", 8), "\xC2\xA3\xF0\x9F\x98\x80", TextEncoding::utf16le},
      {std::string("\xFE\xFF\x00\x41", 4), "A", TextEncoding::utf16be},
  };
  for (const auto& c : cases) {
    const auto decoded = hb::ledger::decode_statement(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.encoding, c.encoding);
  }
  // A UTF-16LE mark followed by a single byte leaves half a code unit, which throws Error.
  EXPECT_THROW((void)hb::ledger::decode_statement(std::string("\xFF\xFE\x41", 3)), hb::ledger::Error);
  // A low surrogate with no high surrogate before it cannot be decoded and throws as well.
  EXPECT_THROW((void)hb::ledger::decode_statement(std::string("\xFF\xFE\x00\xDC", 4)), hb::ledger::Error);
  // NUL bytes stay refused, whatever the encoding: no text holds them.
  EXPECT_THROW((void)read_rows(std::string("Date,Amount\n\xA3\0", 14)), hb::ledger::Error);
  // With no byte-order mark, text that looks like UTF-16LE is not decoded as such, and its NUL
  // bytes make read_rows throw.
  EXPECT_THROW((void)read_rows(std::string("D\0a\0t\0e\0", 8)), hb::ledger::Error);
}

// Through the planner: the preview carries the note, a card account turns a
// card statement, and the same file imports as it previews.
TEST(ImportLayouts, PreviewsAndImportsWithItsNote) {
  hb::test::FixtureLedger l;
  // On the card account the reader is told is_card, so the plus charges are turned: the first,
  // 45.00, previews as -£45.00.
  const auto card = hb::ledger::preview_import(*l, l.card, fixture("card_positive.csv"));
  EXPECT_EQ(card.inserted, 5);
  EXPECT_EQ(card.samples[0].amount, "-£45.00");
  EXPECT_EQ(
      card.note,
      "Card statement with charges as plus amounts: signs turned, as its payment and refund rows show.");
  // The same file on a current account is read as written.
  const auto current = hb::ledger::preview_import(*l, l.current, fixture("card_positive.csv"));
  // With is_card false nothing is turned and the note is empty.
  EXPECT_EQ(current.samples[0].amount, "£45.00");
  EXPECT_EQ(current.note, "");

  const std::string blocks = fixture("blocks.txt");
  const auto preview = hb::ledger::preview_import(*l, l.current, blocks);
  EXPECT_EQ(preview.inserted, 3);
  EXPECT_TRUE(preview.errors.empty());
  EXPECT_EQ(preview.note, "Read as blocks of Date, Description and Amount lines. 1 pending row(s) left out.");
  // import_csv returns the facts it read beside the counts, so the caller can tell the file was
  // read as blocks.
  const auto result = hb::ledger::import_csv(*l, l.current, blocks);
  EXPECT_EQ(result.inserted, 3);
  EXPECT_TRUE(result.facts.blocks);
  EXPECT_EQ(hb::ledger::import_csv(*l, l.current, blocks).duplicate, 3);
}
