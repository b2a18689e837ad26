// Statement figures that must come out exact: amounts with commas, lines a
// statement repeats, marks hidden in cells and amounts beyond the limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/import_csv.h"
#include "ledger/transactions.h"
#include "support/fixture_ledger.h"

using hb::ledger::import_csv;
using hb::ledger::preview_import;

namespace {

std::int64_t count_rows(hb::test::FixtureLedger& l, std::int64_t account) {
  return l
      ->execAndGet("SELECT COUNT(*) FROM transactions WHERE status <> 'void' AND account_id = " +
                   std::to_string(account))
      .getInt64();
}

}  // namespace

TEST(ImportFigures, ReadsStatementAmountsByTheirCommas) {
  hb::test::FixtureLedger l;
  const struct {
    const char* text;
    std::vector<std::string> amounts;  // the new rows' amounts
    std::vector<std::string> errors;
    const char* note;
  } cases[] = {
      // A headerless line with a decimal comma.
      {"01/02/2024;TESCO;-1,50\n",
       {"-£1.50"},
       {},
       "Semicolon-separated. Amounts written with a decimal comma: 1,50 read as 1.50. No header row: columns "
       "taken from their contents."},
      // Thousands groups with a decimal point stay as they are.
      {"Date,Memo,Amount\n01/02/2024,RENT,\"-1,234.50\"\n02/02/2024,PAY,\"12,345,678.90\"\n",
       {"-£1,234.50", "£12,345,678.90"},
       {},
       ""},
      // A comma amount in a file of decimal points is refused, not read as £1,234.
      {"Date,Memo,Amount\n01/02/2024,SHOP,-3.20\n02/02/2024,CAFE,\"-12,34\"\n",
       {"-£3.20"},
       {"row 3: could not read date/amount ('02/02/2024' / '-12,34')"},
       ""},
      // Fractions of a penny are no amount.
      {"Date,Memo,Amount\n01/02/2024,SHOP,1.5p\n02/02/2024,CAFE,0.75p\n03/02/2024,BUS,75p\n",
       {"£0.75"},
       {"row 2: could not read date/amount ('01/02/2024' / '1.5p')",
        "row 3: could not read date/amount ('02/02/2024' / '0.75p')"},
       ""},
      // Beyond the limit: said so, not "could not read".
      {"Date,Memo,Amount\n01/02/2024,BIG,1000000000000.01\n02/02/2024,OK,1.00\n",
       {"£1.00"},
       {"row 2: amount too large: '1000000000000.01' (the limit is £1,000,000,000,000.00)"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto preview = preview_import(*l, l.current, c.text);
    std::vector<std::string> amounts;
    for (const auto& row : preview.samples) amounts.push_back(row.amount);
    EXPECT_EQ(amounts, c.amounts);
    EXPECT_EQ(preview.errors, c.errors);
    EXPECT_EQ(preview.note, c.note);
  }
}

TEST(ImportFigures, CountsRepeatedLinesOneByOne) {
  hb::test::FixtureLedger l;
  const std::string two_coffees =
      "Date,Memo,Amount\n"
      "03/02/2024,COSTA COFFEE,-3.00\n"
      "03/02/2024,COSTA COFFEE,-3.00\n"
      "04/02/2024,TESCO,-12.00\n";
  const auto preview = preview_import(*l, l.current, two_coffees);
  EXPECT_EQ(preview.inserted, 3);
  EXPECT_EQ(preview.note, "2 identical lines, both new.");
  EXPECT_EQ(import_csv(*l, l.current, two_coffees).inserted, 3);
  EXPECT_EQ(count_rows(l, l.current), 3);

  // The same file again: every line is already there.
  const auto again = import_csv(*l, l.current, two_coffees);
  EXPECT_EQ(again.inserted, 0);
  EXPECT_EQ(again.duplicate, 3);
  EXPECT_EQ(preview_import(*l, l.current, two_coffees).note,
            "2 identical lines, both already in the ledger.");

  // A later statement with a third coffee that day brings in that one only.
  const std::string three_coffees = two_coffees + "03/02/2024,COSTA COFFEE,-3.00\n";
  const auto third = preview_import(*l, l.current, three_coffees);
  EXPECT_EQ(third.note, "3 identical lines, 1 new, 2 already in the ledger.");
  const auto result = import_csv(*l, l.current, three_coffees);
  EXPECT_EQ(result.inserted, 1);
  EXPECT_EQ(result.duplicate, 3);
  EXPECT_EQ(count_rows(l, l.current), 4);
}

TEST(ImportFigures, ManyIdenticalLinesAllComeIn) {
  hb::test::FixtureLedger l;
  std::string text = "Date,Memo,Amount\n";
  for (int i = 0; i < 500; ++i) text += "01/03/2024,PARKING,-1.00\n";
  text += "02/03/2024,TOLL,-2.00\n02/03/2024,TOLL,-2.00\n";
  EXPECT_EQ(preview_import(*l, l.current, text).note, "502 lines in 2 sets of identical lines, all new.");
  EXPECT_EQ(import_csv(*l, l.current, text).inserted, 502);
  EXPECT_EQ(import_csv(*l, l.current, text).inserted, 0);
}

TEST(ImportFigures, AByteOrderMarkInACellIsNotPartOfTheName) {
  hb::test::FixtureLedger l;
  (void)hb::ledger::add_transaction(*l, l.current, "2024-03-01", -500, {.payee_id = l.tesco});
  const std::string text =
      "Date,Payee,Amount\n"
      "01/03/2024,\xEF\xBB\xBFTesco,-5.00\n"
      "02/03/2024,\xEF\xBB\xBFTesco\xEF\xBB\xBF,-6.00\n";
  const auto preview = preview_import(*l, l.current, text);
  EXPECT_EQ(preview.duplicate, 1);
  ASSERT_EQ(preview.samples.size(), 1u);
  EXPECT_EQ(preview.samples[0].payee, "Tesco");
  const auto payees = l->execAndGet("SELECT COUNT(*) FROM payees").getInt64();
  EXPECT_EQ(import_csv(*l, l.current, text).inserted, 1);
  EXPECT_EQ(l->execAndGet("SELECT COUNT(*) FROM payees").getInt64(), payees);  // Tesco's own payee
}
