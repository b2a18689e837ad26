/*
 * Checks how read_typed_date turns a typed day into ISO form or refuses it. Also checks
 * require_typed_date and optional_typed_date, which turn a refusal into an Error that names the
 * box. The clock is pinned, so 'today' and 'yesterday' have fixed answers.
 */
#include <gtest/gtest.h>

#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/typed_date.h"

using hb::ledger::read_typed_date;

TEST(TypedDate, ReadsTheWaysAHouseholdWritesADay) {
  // Pinned to 1 March 2026, so 'yesterday' must step back into February. It lands on the 28th
  // because 2026 is not a leap year.
  const hb::clock::Pinned pinned("2026-03-01");
  const struct {
    const char* text;
    const char* iso;
  } cases[] = {
      {"17/12/2026", "2026-12-17"},
      {"17/12/26", "2026-12-17"},
      {"5/4/2026", "2026-04-05"},  // day first: the fifth of April
      {"05/04/2026", "2026-04-05"},
      {"17-12-2026", "2026-12-17"},
      {"17.12.2026", "2026-12-17"},
      {"17 Dec 2026", "2026-12-17"},
      {"17 december 2026", "2026-12-17"},
      {" 2026-12-17 ", "2026-12-17"},
      {"29/02/2028", "2028-02-29"},
      {"today", "2026-03-01"},
      {"Today", "2026-03-01"},
      {"yesterday", "2026-02-28"},  // across a month end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_typed_date(c.text), std::optional<std::string>(c.iso)) << c.text;
  }
}

// '12/31/2026' is refused because the day comes first and there is no month 31. '29/02/2027' is
// refused because 2027 is not a leap year.
TEST(TypedDate, RefusesWhatIsNotOneRealDay) {
  for (const char* text : {"", "  ", "12/31/2026", "31/02/2026", "29/02/2027", "2026-02-30", "tomorrow",
                           "17 Foo 2026", "17/12", "2026-12-17T09:00:00Z", "1/2/3/4"}) {
    EXPECT_EQ(read_typed_date(text), std::nullopt) << text;
  }
}

TEST(TypedDate, RefusalsNameTheBoxAndShowTheWantedForm) {
  const auto message = [](const char* text) {
    try {
      (void)hb::ledger::require_typed_date(text, "Date");
    } catch (const hb::ledger::Error& e) {
      return std::string(e.what());
    }
    return std::string("accepted");
  };
  EXPECT_EQ(message("12/31/2026"), "Date: could not read '12/31/2026' — try 17/12/2026.");
  EXPECT_EQ(message(" "), "Date: enter a date.");
  EXPECT_EQ(hb::ledger::optional_typed_date("  ", "From"), "");
  EXPECT_EQ(hb::ledger::optional_typed_date("1/4/2026", "From"), "2026-04-01");
}
