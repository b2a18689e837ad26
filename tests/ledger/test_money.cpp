/*
 * Tests turning text into pence and back, quoting values inside messages, trimming, and
 * overflow-checked arithmetic. Each test is a table of inputs paired with the expected pence, text
 * or exact error message, checked in a loop that names the failing input. Parse errors quote the
 * input by the rules that the Quoted test pins down, and amounts past MAX_AMOUNT_PENCE either way
 * are refused with the limit named. The add, subtract and negate helpers are expected to throw
 * TOTAL_TOO_LARGE instead of wrapping at the 64-bit bounds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "ledger/error.h"
#include "ledger/money.h"
#include "ledger/quote.h"
#include "ledger/trim.h"

using hb::Pence;

// A bare number is pounds and a trailing p (with or without spaces before it) is whole pence: "12"
// gives 1200 and "12p" gives 12. The table also pins the mixed case: "£12p" gives 1200.
TEST(Money, ParsesTheAcceptedForms) {
  const struct {
    const char* text;
    Pence pence;
  } cases[] = {
      {"£1,234.56", 123456},
      {"-£12", -1200},
      {"£-12", -1200},
      {"500", 50000},
      {"0.05", 5},
      {".5", 50},
      {"+3", 300},
      {"007", 700},
      {"-0", 0},
      {"12p", 12},
      {"12 p", 12},
      {"£12p", 1200},
      {"12,345,678.90", 1234567890},
      {"-1,234", -123400},
      {"0p", 0},
      {"££5", 500},
      {"  12  ", 1200},
      {"\t-.05\n", -5},
      // No-break spaces, as bank exports and pasted text carry them.
      {"12\xC2\xA0", 1200},
      {"\xC2\xA0£3.50\xC2\xA0p ", 350},
      {"£1,000,000,000,000.00", hb::MAX_AMOUNT_PENCE},
      {"-1000000000000", -hb::MAX_AMOUNT_PENCE},
      {"100000000000000p", hb::MAX_AMOUNT_PENCE},
  };
  for (const auto& c : cases) {
    // The input text is streamed on failure, so a failing row names itself.
    EXPECT_EQ(hb::str_to_pence(c.text), c.pence) << c.text;
  }
}

// Rejected inputs are matched to the exact message. A value holding a single quote and no double
// quote is shown in double quotes. Otherwise single quotes are used and the quote is escaped.
TEST(Money, RefusesWhatIsNotAnAmount) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"12P", "bad amount: '12P'"},
      {"p", "bad amount: 'p'"},
      {"1.234", "bad amount: '1.234'"},
      {"5.", "bad amount: '5.'"},
      {"1.2.3", "bad amount: '1.2.3'"},
      {"- 12", "bad amount: '- 12'"},
      {"(45.60)", "bad amount: '(45.60)'"},
      {" abc ", "bad amount: ' abc '"},
      {"it's", "bad amount: \"it's\""},
      {"a'b\"c", "bad amount: 'a\\'b\"c'"},
      {"x\ty", "bad amount: 'x\\ty'"},
      {"\x01", "bad amount: '\\x01'"},
      {"£", "bad amount: '£'"},
      // A comma groups thousands and nothing else; pence have no fractions.
      {"1,2,3", "bad amount: '1,2,3'"},
      {"1,2345", "bad amount: '1,2345'"},
      {",500", "bad amount: ',500'"},
      {"1,,234", "bad amount: '1,,234'"},
      {"1234,567", "bad amount: '1234,567'"},
      {"1,234.5,6", "bad amount: '1,234.5,6'"},
      {"1,50", "bad amount: '1,50' (write pence after a point, as in 1.50)"},
      {"-12,34", "bad amount: '-12,34' (write pence after a point, as in 1.50)"},
      {"1.5p", "bad amount: '1.5p' (no fractions of a penny)"},
      {"0.75p", "bad amount: '0.75p' (no fractions of a penny)"},
      {"", "amount is empty"},
      {"   ", "amount is empty"},
      {"\xC2\xA0 \xC2\xA0", "amount is empty"},
      // Beyond the limit either way, and beyond 64 bits, refused and never wrapped.
      {"1000000000000.01", "amount too large: '1000000000000.01' (the limit is £1,000,000,000,000.00)"},
      {"-£1,000,000,000,000.01",
       "amount too large: '-£1,000,000,000,000.01' (the limit is £1,000,000,000,000.00)"},
      {"100000000000001p", "amount too large: '100000000000001p' (the limit is £1,000,000,000,000.00)"},
      {"50000000000000000.00",
       "amount too large: '50000000000000000.00' (the limit is £1,000,000,000,000.00)"},
      {"-92233720368547758.09",
       "amount too large: '-92233720368547758.09' (the limit is £1,000,000,000,000.00)"},
      {"99999999999999999999999",
       "amount too large: '99999999999999999999999' (the limit is £1,000,000,000,000.00)"},
  };
  // ADD_FAILURE is used rather than FAIL, so one accepted input does not stop the remaining cases
  // from being checked.
  for (const auto& c : cases) {
    try {
      (void)hb::str_to_pence(c.text);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const hb::ledger::Error& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
}

// A minus sign goes before the pound sign, commas group thousands, and two decimals are always
// shown. Both forms parse back to the same pence.
TEST(Money, FormatsAndRoundTrips) {
  const struct {
    Pence pence;
    const char* with;
    const char* without;
  } cases[] = {
      {0, "£0.00", "0.00"},
      {5, "£0.05", "0.05"},
      {-5, "-£0.05", "-0.05"},
      {100000, "£1,000.00", "1,000.00"},
      {-123456, "-£1,234.56", "-1,234.56"},
      {123456789, "£1,234,567.89", "1,234,567.89"},
      {-hb::MAX_AMOUNT_PENCE, "-£1,000,000,000,000.00", "-1,000,000,000,000.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hb::pence_to_str(c.pence), c.with);
    EXPECT_EQ(hb::pence_to_str(c.pence, false), c.without);
    EXPECT_EQ(hb::str_to_pence(hb::pence_to_str(c.pence)), c.pence);
    EXPECT_EQ(hb::str_to_pence(hb::pence_to_str(c.pence, false)), c.pence);
  }
  // Beyond the limit an amount still formats (a message names it), whole range through.
  EXPECT_EQ(hb::pence_to_str(std::numeric_limits<Pence>::min()), "-£92,233,720,368,547,758.08");
}

// The quote is chosen by content. Backslash, carriage return and newline are escaped, DEL becomes
// a \x escape, and printable non-ASCII text is kept as it is.
TEST(Quoted, PicksTheQuoteAndEscapes) {
  EXPECT_EQ(hb::quoted("abc"), "'abc'");
  EXPECT_EQ(hb::quoted("O'Neil"), "\"O'Neil\"");
  EXPECT_EQ(hb::quoted("say \"hi\" it's"), "'say \"hi\" it\\'s'");
  EXPECT_EQ(hb::quoted("a\\b\r\n"), "'a\\\\b\\r\\n'");
  EXPECT_EQ(hb::quoted("\x7f"), "'\\x7f'");
  EXPECT_EQ(hb::quoted("£5 café"), "'£5 café'");
  // C1 controls (U+0080 to U+009F) are escaped like C0 ones, by their code;
  // the no-break space next to them is printable and stays.
  EXPECT_EQ(hb::quoted("a\xC2\x85z\xC2\x9f\xC2\xA0"), "'a\\x85z\\x9f\xC2\xA0'");
  EXPECT_EQ(hb::quoted("\xC2\x80"), "'\\x80'");
}

// Trim removes plain and no-break spaces only at the ends; a no-break space between words stays.
TEST(Trim, TakesNoBreakSpacesWithPlainOnes) {
  using hb::ledger::detail::trim;
  EXPECT_EQ(trim("\xC2\xA0 Tesco\xC2\xA0"
                 "Extra \xC2\xA0"),
            "Tesco\xC2\xA0"
            "Extra");
  EXPECT_EQ(trim("\xC2\xA0\xC2\xA0"), "");
  // A lone lead byte is not a space and stays.
  EXPECT_EQ(trim(" \xC2"), "\xC2");
}

// The checked helpers reach the int64 bounds exactly: negating MAX gives MIN + 1. One step past a
// bound, or negating MIN, must throw.
TEST(Money, CheckedArithmeticRefusesInsteadOfWrapping) {
  constexpr Pence MAX = std::numeric_limits<Pence>::max();
  constexpr Pence MIN = std::numeric_limits<Pence>::min();
  EXPECT_EQ(hb::add_pence(MAX - 1, 1), MAX);
  EXPECT_EQ(hb::sub_pence(MIN + 1, 1), MIN);
  EXPECT_EQ(hb::neg_pence(MAX), MIN + 1);
  EXPECT_NO_THROW(hb::check_amount(-hb::MAX_AMOUNT_PENCE));
  // The three overflowing calls are held as std::function, so one loop checks that each of them
  // throws the same message.
  const std::function<void()> refused[] = {
      [] { (void)hb::add_pence(MAX, 1); },
      [] { (void)hb::sub_pence(MIN, 1); },
      [] { (void)hb::neg_pence(MIN); },
  };
  for (const auto& f : refused) {
    try {
      f();
      ADD_FAILURE() << "wrapped";
    } catch (const hb::ledger::Error& e) {
      EXPECT_STREQ(e.what(), hb::TOTAL_TOO_LARGE);
    }
  }
  try {
    hb::check_amount(hb::MAX_AMOUNT_PENCE + 1);
    ADD_FAILURE() << "accepted";
  } catch (const hb::ledger::Error& e) {
    // check_amount names the rejected amount in the same £ format that pence_to_str produces.
    EXPECT_STREQ(e.what(), "amount too large: £1,000,000,000,000.01 (the limit is £1,000,000,000,000.00)");
  }
}
