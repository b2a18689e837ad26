/*
 * Checks the statement reader piece by piece and then as a whole. Header text is normalised and
 * mapped to fields, and dates and amounts are read into ISO text and integer pence. Each row's
 * sign is settled from its debit, credit, amount and type cells, and descriptive text gives a
 * direction hint. read_rows joins these, using the hints to detect swapped debit and credit
 * columns before an optional manual flip. Most tests walk a table of inputs and expected outputs,
 * streaming the input into the failure message so a broken case names itself.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ledger/error.h"
#include "ledger/import_parse.h"

using hb::Pence;
using hb::ledger::Field;
using hb::ledger::HeaderMapping;
using hb::ledger::ParsedRow;
using hb::ledger::read_rows;
namespace detail = hb::ledger::import_detail;
using detail::Direction;

namespace {

// Fills only the named cells, indexing by the Field's numeric value, so the signing and hint
// functions can be tested without CSV text; fields not named are left as a default ParsedRow holds
// them.
ParsedRow make_row(std::initializer_list<std::pair<Field, const char*>> cells) {
  ParsedRow row;
  for (const auto& [field, text] : cells) row.cells[static_cast<std::size_t>(field)] = text;
  return row;
}

// Runs the whole read_rows path, swap detection and optional flip included, and keeps just each
// row's pence in file order; a row whose amount cannot be read shows as nullopt.
std::vector<std::optional<Pence>> signs(const std::string& text, bool flip = false) {
  std::vector<std::optional<Pence>> out;
  for (const auto& row : read_rows(text, flip).rows) out.push_back(row.pence);
  return out;
}

}  // namespace

// The cases show that runs of any whitespace, including CR/LF and the multibyte spaces, become one
// space and the ends are trimmed, so text that is only spaces becomes empty.
TEST(ImportParse, NormalisesText) {
  const std::pair<std::string, std::string> cases[] = {
      {"  Transaction \t  Date  ", "transaction date"},
      {"MONEY\r\nIN", "money in"},
      {"Paid\xC2\xA0In\xE2\x80\xAF", "paid in"},  // no-break and thin spaces from a bank export
      {"Caf\xC3\x89 NERO", "caf\xC3\x89 nero"},   // only ASCII letters change case
      {"   ", ""},
  };
  for (const auto& [text, norm] : cases) EXPECT_EQ(detail::_norm(text), norm) << text;
}

// Headers are compared whole after normalising, so "Amount(GBP)" without the space maps nothing,
// and a single header holding semicolons is not split here. Blank and unknown headers are skipped
// but keep their place, which is why Money Out maps to column 2.
TEST(ImportParse, MapsHeadersByName) {
  const struct {
    std::vector<std::string> headers;
    HeaderMapping mapping;
  } cases[] = {
      {{"  Transaction   Date ", "Amount (GBP)"}, {{Field::date, 0}, {Field::amount, 1}}},
      {{"Amount(GBP)"}, {}},
      // The leftmost column wins each field; later ones with the same role are ignored.
      {{"Date", "Description", "Amount", "Value Date"},
       {{Field::date, 0}, {Field::memo, 1}, {Field::amount, 2}}},
      {{"Amount", "Value"}, {{Field::amount, 0}}},
      {{"Memo"}, {{Field::memo, 0}}},
      {{"Date;Amount;Memo"}, {}},
      {{"", "Unknown", "Money Out", "Money In", "Type", "Tags", "Category", "Name"},
       {{Field::debit, 2},
        {Field::credit, 3},
        {Field::type, 4},
        {Field::tags, 5},
        {Field::category, 6},
        {Field::payee, 7}}},
      // The two headers large UK banks use for description and other party.
      {{"Transaction Description", "Counter Party"}, {{Field::memo, 0}, {Field::payee, 1}}},
  };
  // Comparing whole mappings also proves that no extra field was mapped.
  for (const auto& c : cases) EXPECT_EQ(hb::ledger::map_headers(c.headers), c.mapping) << c.headers.front();
}

// An alias in two lists would give one header two fields, with the winner set by list order. An
// alias not already in normalised form could never equal a normalised header.
TEST(ImportParse, NoHeaderStandsInTwoLists) {
  std::set<std::string_view> seen;
  for (const auto& aliases : hb::ledger::HEADER_ALIASES) {
    for (const std::string_view header : aliases.headers) {
      EXPECT_TRUE(seen.insert(header).second) << header;
      EXPECT_EQ(detail::_norm(header), header);  // written as they compare
    }
  }
}

// The run-together cases show that after the four-digit year a two-digit month is tried first, and
// a one-digit month is taken when that leaves an impossible day. So 2026110 reads month 11 day 0,
// fails, and becomes month 1 day 10, while 20261131 fails both ways because November has 30 days.
// Two-digit years are accepted only with slashes, with 69 to 99 read as 19xx and 00 to 68 as 20xx;
// leap years are checked.
TEST(ImportParse, ReadsDates) {
  const std::pair<const char*, const char*> cases[] = {
      // The seven forms, in order.
      {"2026-03-31", "2026-03-31"},
      {"31/03/2026", "2026-03-31"},
      {"31-03-2026", "2026-03-31"},
      {"31.03.2026", "2026-03-31"},
      {"2026/03/31", "2026-03-31"},
      {"31/03/26", "2026-03-31"},
      {"20260331", "2026-03-31"},
      // One or two digits for day and month, in every form.
      {"1/3/2026", "2026-03-01"},
      {"2026-3-5", "2026-03-05"},
      {"5.3.2026", "2026-03-05"},
      {"2026/3/31", "2026-03-31"},
      {"1/3/26", "2026-03-01"},
      // Run together, read from the left.
      {"2026331", "2026-03-31"},
      {"2026111", "2026-11-01"},
      {"202611", "2026-01-01"},
      {"2026110", "2026-01-10"},
      {"2026123", "2026-12-03"},
      // Two-digit years.
      {"31/03/69", "1969-03-31"},
      {"31/12/99", "1999-12-31"},
      {"01/01/00", "2000-01-01"},
      {"31/12/68", "2068-12-31"},
      // Day first, always; surrounding spaces go.
      {"03/04/2026", "2026-04-03"},
      {"  29/02/2024 ", "2024-02-29"},
      // Unreadable.
      {"03/31/2026", nullptr},
      {"30/02/2026", nullptr},
      {"29/02/2026", nullptr},
      {"31-03-26", nullptr},
      {"31.03.26", nullptr},
      {"2026.03.31", nullptr},
      {"2026-03-31 10:15", nullptr},
      {"2026-03-31T10:15:00", nullptr},
      {"31 Mar 2026", nullptr},
      {"31/03/2026 x", nullptr},
      {"031/03/2026", nullptr},
      {"31/03/026", nullptr},
      {"12026-01-01", nullptr},
      {"0000-01-01", nullptr},
      {"20261131", nullptr},
      {"2026100", nullptr},
      {"20261", nullptr},
      {"", nullptr},
      {"   ", nullptr},
  };
  for (const auto& [text, iso] : cases) {
    const auto got = hb::ledger::parse_date(text);
    // A null expectation marks text that must be refused.
    if (iso) {
      EXPECT_EQ(got, std::optional<std::string>(iso)) << text;
    } else {
      EXPECT_EQ(got, std::nullopt) << text;
    }
  }
}

// Amounts come back as whole pence. The cases show that brackets mean minus only when both are
// present, a minus inside them does not cancel it, and pound signs and comma thousands are
// allowed. A trailing p means pence unless a pound sign is present, and at most two decimal places
// are read. The magnitude is capped: 1000000000000.00 pounds, that is 100000000000000 pence,
// passes, and one penny more fails.
TEST(ImportParse, ReadsAmounts) {
  const std::pair<const char*, std::optional<Pence>> cases[] = {
      {"(£45.60)", -4560},
      {"(45.60)", -4560},
      {"(-45.60)", -4560},
      {" ( 45.60 ) ", -4560},
      {"£1,234.56", 123456},
      {"-£12", -1200},
      {"12p", 12},
      {"12.50p", std::nullopt},  // twelve and a half pence: no such amount
      {"£12p", 1200},
      {"45.6", 4560},
      {"+3", 300},
      {"(45.60", std::nullopt},
      {"45.60)", std::nullopt},
      {"()", std::nullopt},
      {"€12", std::nullopt},
      {"12.345", std::nullopt},
      {"1.234,56", std::nullopt},
      {"45.60-", std::nullopt},
      {"45.60 CR", std::nullopt},
      {"1 234.56", std::nullopt},
      {"", std::nullopt},
      {"-92233720368547758.08", std::nullopt},  // a sign that could never be turned
      {"1000000000000.01", std::nullopt},       // beyond what any ledger holds
      {"-1000000000000.00", -100000000000000},
  };
  for (const auto& [text, pence] : cases) EXPECT_EQ(hb::ledger::parse_amount(text), pence) << text;
}

// A readable debit cell gives minus its magnitude and a readable credit plus its magnitude,
// whatever sign the cell carries. The debit is looked at first and wins even at zero, while an
// unreadable or empty one passes to credit and then to the signed amount. With only an amount, a
// type code sets the sign (out for DD and POS, in for BAC and CR), ignoring case and surrounding
// spaces. An unreadable amount gives nullopt whatever the type says.
TEST(ImportParse, SignsARow) {
  const struct {
    ParsedRow row;
    std::optional<Pence> pence;
  } cases[] = {
      {make_row({{Field::debit, "12.00"}}), -1200},
      {make_row({{Field::debit, "-12.00"}}), -1200},
      {make_row({{Field::credit, "-5"}}), 500},
      {make_row({{Field::debit, "0.00"}, {Field::credit, "25.00"}}), 0},  // the debit cell wins
      {make_row({{Field::debit, "n/a"}, {Field::credit, "25.00"}, {Field::amount, "1"}}), 2500},
      {make_row({{Field::debit, ""}, {Field::credit, ""}, {Field::amount, "-3"}}), -300},
      {make_row({{Field::amount, "12.00"}, {Field::type, " dd "}}), -1200},
      {make_row({{Field::amount, "-5.00"}, {Field::type, "BAC"}}), 500},
      {make_row({{Field::amount, "-5.00"}, {Field::type, "POS"}}), -500},
      {make_row({{Field::amount, "-5.00"}, {Field::type, "DD"}}), -500},
      {make_row({{Field::amount, "5.00"}, {Field::type, "cr"}}), 500},
      // A transfer code names no direction: the amount keeps its own sign.
      {make_row({{Field::amount, "250.00"}, {Field::type, "TFR"}}), 25000},
      {make_row({{Field::amount, "-250.00"}, {Field::type, "TFR"}}), -25000},
      {make_row({{Field::amount, "abc"}, {Field::type, "DD"}}), std::nullopt},
      {make_row({{Field::memo, "no amount at all"}}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::_signed_pence(c.row), c.pence);
}

// Hints are plain substrings of the normalised text, not whole words. The money-in list is
// searched first, so an in-hint present decides before any out-hint is looked for, and text with
// no hint gives nullopt.
TEST(ImportParse, HintsDirectionFromText) {
  const std::pair<const char*, std::optional<Direction>> cases[] = {
      {"SALARY MARCH", Direction::in},
      {"Interest charge", Direction::in},  // money-in hints are tried first
      {"Coffee", Direction::out},          // plain substrings: "fee"
      {"current", Direction::out},         // "rent"
      {"Paid  IN at branch", Direction::in},
      {"Corner shop", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, direction] : cases) EXPECT_EQ(detail::_description_hint(text), direction) << text;

  // Cells are consulted as memo, category, payee, type, tags.
  EXPECT_EQ(detail::_row_direction_hint(make_row({{Field::memo, "Corner shop"}, {Field::tags, "refund"}})),
            Direction::in);
  // Category comes before payee, so Wages decides in before the rent in the payee cell is reached.
  EXPECT_EQ(
      detail::_row_direction_hint(make_row({{Field::payee, "Landlord rent"}, {Field::category, "Wages"}})),
      Direction::in);
  EXPECT_EQ(detail::_row_direction_hint(make_row({{Field::memo, "Corner shop"}})), std::nullopt);
}

// Only rows with exactly one of the two cells filled and a hint from their cells vote: a hint
// agreeing with the column votes to keep, a disagreeing one to swap. The cases show the columns
// swap only with at least two swap votes and more swap than keep votes: 1 to 0 keeps, 2 to 0
// swaps, 2 to 2 keeps. In the last case a cell holding only a space counts as empty, so that row
// gets no pence.
TEST(ImportParse, DetectsSwappedDebitAndCreditColumns) {
  const std::string header = "Date,Memo,Debit,Credit\n";
  const struct {
    const char* name;
    std::string body;
    std::vector<std::optional<Pence>> pence;
  } cases[] = {
      {"an ordinary statement: salary in, then spending out, is read as the columns say",
       "01/03/2026,SALARY MARCH,,2000.00\n02/03/2026,Corner shop,4.50,\n",
       {200000, -450}},
      {"one vote is too few to swap, even when the first row is money in and the last money out",
       "01/03/2026,Corner shop,,20.00\n02/03/2026,Salary,5.00,\n",
       {2000, -500}},
      {"one swapped vote, the rest unhinted",
       "01/03/2026,Salary,2000.00,\n02/03/2026,Corner shop,,4.50\n",
       {-200000, 450}},
      {"two swapped votes swap the columns",
       "01/03/2026,Salary,2000.00,\n02/03/2026,Rent,,900.00\n03/03/2026,Corner shop,,4.50\n",
       {200000, -90000, -450}},
      {"a tie keeps the columns",
       "01/03/2026,Salary,2000.00,\n02/03/2026,Rent,,900.00\n03/03/2026,Refund,,5.00\n04/03/"
       "2026,Mortgage,700.00,\n",
       {-200000, 90000, 500, -70000}},
      {"rows with both or neither cell filled do not vote",
       "01/03/2026,Salary,1.00,2000.00\n02/03/2026,Rent, , \n03/03/2026,Wages,3.00,\n04/03/2026,Shop,,4.00\n",
       {-100, std::nullopt, -300, 400}},
  };
  for (const auto& c : cases) EXPECT_EQ(signs(header + c.body), c.pence) << c.name;

  // A one-column file is never swapped, however the memos read.
  EXPECT_EQ(signs("Date,Memo,Amount\n01/03/2026,Salary,-5\n02/03/2026,Wages,-6\n"),
            (std::vector<std::optional<Pence>>{-500, -600}));
}

// The flip negates whatever detection left. The ordinary file comes out fully negated, and the
// swapped file, already turned round by detection, is turned back to the columns' own reading.
TEST(ImportParse, TheManualFlipComesOnTopOfTheDetection) {
  const std::string ordinary =
      "Date,Memo,Debit,Credit\n01/03/2026,SALARY MARCH,,2000.00\n02/03/2026,Corner shop,4.50,\n";
  EXPECT_EQ(signs(ordinary, true), (std::vector<std::optional<Pence>>{-200000, 450}));
  const std::string swapped = "Date,Memo,Debit,Credit\n01/03/2026,Salary,2000.00,\n02/03/2026,Rent,,900.00\n";
  EXPECT_EQ(signs(swapped), (std::vector<std::optional<Pence>>{200000, -90000}));
  EXPECT_EQ(signs(swapped, true),
            (std::vector<std::optional<Pence>>{-200000, 90000}));  // as the columns gave
}

// The three bytes ahead of the header do not end up in the first header name, since Date still
// maps to column 0, and the Extra column maps to nothing. n counts records from 1 at the header,
// blank ones included, with a quoted cell spanning a newline counted as one record. So the rows
// land on 2, 4, 6 and 7, while the record of commas and the empty and space-only trailing records
// are not returned.
TEST(ImportParse, ReadsRowsOfAStatement) {
  const auto parsed = read_rows(
      "\xEF\xBB\xBF"
      "Date,Description,Amount,Payee,Extra\r\n"
      "01/03/2026,  Tesco Stores  ,-12.50,,x\r\n"
      ",,,,\r\n"
      "02/03/2026,Memo here,3.00,   \r\n"
      "\r\n"
      "03/03/2026,\"multi\nline\",bad,Acme Ltd\r\n"
      "bad date,short\r\n"
      "\r\n  \r\n");
  EXPECT_EQ(parsed.mapping,
            (HeaderMapping{{Field::date, 0}, {Field::memo, 1}, {Field::amount, 2}, {Field::payee, 3}}));
  ASSERT_EQ(parsed.rows.size(), 4u);
  const auto& r = parsed.rows;
  EXPECT_EQ(r[0].n, 2);
  EXPECT_EQ(r[0].date, "2026-03-01");
  EXPECT_EQ(r[0].pence, -1250);
  EXPECT_EQ(r[0].text(Field::memo), "  Tesco Stores  ");  // cells stay untrimmed
  EXPECT_EQ(r[0].payee_name, "Tesco Stores");             // empty payee cell: the memo, trimmed
  EXPECT_EQ(r[0].cell(Field::category), std::nullopt);    // no such column
  EXPECT_EQ(r[1].n, 4);                                   // the record of commas still counts
  EXPECT_EQ(r[1].payee_name, "");                         // a payee cell of spaces is no payee
  EXPECT_EQ(r[2].n, 6);
  EXPECT_EQ(r[2].payee_name, "Acme Ltd");
  // A row whose amount cannot be read is still returned, just without pence.
  EXPECT_EQ(r[2].pence, std::nullopt);
  EXPECT_EQ(r[3].n, 7);
  EXPECT_EQ(r[3].date, std::nullopt);
  // A mapped column missing from a short record reads as an empty string, whereas a field with no
  // column at all gives nullopt, as category does above.
  EXPECT_EQ(r[3].cell(Field::amount), "");  // beyond the end of a short record
  EXPECT_EQ(r[3].cell(Field::payee), "");
}

// Empty input gives an empty mapping and no rows rather than an error, and a file with only a memo
// column still yields rows that lack date and pence.
TEST(ImportParse, ReadsUnusualShapesWithoutGuessing) {
  EXPECT_TRUE(read_rows("").rows.empty());
  EXPECT_TRUE(read_rows("").mapping.empty());

  const auto memo_only = read_rows("Memo\nCoffee\nTea\n");
  EXPECT_EQ(memo_only.mapping.size(), 1u);
  ASSERT_EQ(memo_only.rows.size(), 2u);
  EXPECT_EQ(memo_only.rows[0].date, std::nullopt);
  EXPECT_EQ(memo_only.rows[0].pence, std::nullopt);

  // A title line above the header: the header is found below it.
  const auto titled = read_rows("Account statement for 12345678\nDate,Amount\n01/03/2026,5.00\n");
  // The title line maps no field, so it is counted in lines_skipped and the header is taken from
  // the next line; n still counts from the top of the file, so the data row is 3.
  EXPECT_EQ(titled.mapping, (HeaderMapping{{Field::date, 0}, {Field::amount, 1}}));
  ASSERT_EQ(titled.rows.size(), 1u);
  EXPECT_EQ(titled.rows[0].n, 3);
  EXPECT_EQ(titled.facts.lines_skipped, 1);

  // Unlike map_headers, read_rows finds a semicolon separator by itself.
  EXPECT_EQ(read_rows("Date;Amount\n01/03/2026;5.00\n").mapping,
            (HeaderMapping{{Field::date, 0}, {Field::amount, 1}}));
}

// The loop adds MAX_STATEMENT_ROWS + 1 data rows, one past the limit, so the refusal comes from
// the row count alone. A quoted cell left open at the end of the input is refused as well.
TEST(ImportParse, RefusesOversizedAndMalformedStatements) {
  std::string huge = "Date,Amount\n";
  for (std::size_t i = 0; i <= hb::ledger::MAX_STATEMENT_ROWS; ++i) huge += "1/3/2026,1\n";
  try {
    (void)read_rows(huge);
    FAIL() << "no error";
  } catch (const hb::ledger::Error& e) {
    EXPECT_STREQ(e.what(), "the statement has more than 100000 rows — split it into smaller files");
  }
  EXPECT_THROW((void)read_rows("Date,Memo\n1/3/2026,\"open\n"), hb::ledger::Error);
}
