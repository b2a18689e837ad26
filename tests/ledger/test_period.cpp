// Tax-year labels and report periods: every form a user types, the day a tax
// year turns, and the presets counted from a pinned today.
#include <gtest/gtest.h>

#include "ledger/error.h"
#include "ledger/period.h"

namespace hb::ledger {
namespace {

// Slash, hyphen and "to" forms are accepted ("to" in any case, with single spaces), as is a bare
// year, with the text trimmed. The second part must be the last two digits of the next year, so
// 2099/00 wraps, while 2025/27 and four-digit second parts give nullopt.
TEST(TaxYearLabels, AcceptTheThreeWrittenFormsAndNoMismatchedPair) {
  struct Case {
    const char* text;
    std::optional<int> year;
  };
  const Case cases[] = {
      {"2025/26", 2025},
      {"2025-26", 2025},
      {"2025 to 2026", 2025},
      {" 2025/26 ", 2025},
      {"2025 TO 2026", 2025},
      {"2025", 2025},
      {"2099/00", 2099},
      {"1999/00", 1999},
      {"2025/27", std::nullopt},
      {"2025-25", std::nullopt},
      {"2025 to 2027", std::nullopt},
      {"2099/100", std::nullopt},
      {"25/26", std::nullopt},
      {"2025/2026", std::nullopt},
      {"", std::nullopt},
      {"abcd/ef", std::nullopt},
      {"2025 to  2026", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_tax_year(c.text), c.year) << c.text;
}

TEST(TaxYearLabels, ShowTheShortFormAndTheTitleNamesBothDays) {
  // The label shows the next year as two digits, so 2099 becomes "2099/00".
  EXPECT_EQ(tax_year_label(2025), "2025/26");
  EXPECT_EQ(tax_year_label(2099), "2099/00");
  EXPECT_EQ(tax_year_title(2025), "2025/26 (6 April 2025 \u2013 5 April 2026)");
  EXPECT_EQ(require_tax_year("2025 to 2026"), 2025);
  // require_tax_year throws Error where parse_tax_year would give nullopt.
  EXPECT_THROW((void)require_tax_year("2025/27"), Error);
}

TEST(Periods, ReadEveryFormIntoPlainInclusiveBounds) {
  // Each case gives the expected kind, inclusive bounds and display label. An empty start or end
  // means no bound.
  struct Case {
    const char* text;
    PeriodKind kind;
    const char* start;  // "" for no bound
    const char* end;
    const char* label;
  };
  const Case cases[] = {
      {"", PeriodKind::all, "", "", "All"},
      {"all", PeriodKind::all, "", "", "All"},
      {"2026-12", PeriodKind::month, "2026-12-01", "2026-12-31", "2026-12"},
      {"2024-02", PeriodKind::month, "2024-02-01", "2024-02-29", "2024-02"},
      {"2026", PeriodKind::year, "2026-01-01", "2026-12-31", "2026"},
      {"2025/26", PeriodKind::tax_year, "2025-04-06", "2026-04-05", "2025/26"},
      {"2025-26", PeriodKind::tax_year, "2025-04-06", "2026-04-05", "2025/26"},
      {"2025 to 2026", PeriodKind::tax_year, "2025-04-06", "2026-04-05", "2025/26"},
      {"2099/00", PeriodKind::tax_year, "2099-04-06", "2100-04-05", "2099/00"},
      // A month wins where the two readings meet; the slash form is the tax year.
      {"2011-12", PeriodKind::month, "2011-12-01", "2011-12-31", "2011-12"},
      {"2011/12", PeriodKind::tax_year, "2011-04-06", "2012-04-05", "2011/12"},
      {"2026-01-01..2026-03-31", PeriodKind::range, "2026-01-01", "2026-03-31", "2026-01-01..2026-03-31"},
      {"2026-03-31..2026-03-31", PeriodKind::range, "2026-03-31", "2026-03-31", "2026-03-31..2026-03-31"},
  };
  for (const auto& c : cases) {
    // Today is pinned, so the results never depend on the clock. A month's end takes leap years
    // into account.
    const Period p = parse_period(c.text, "2026-12-17");
    EXPECT_EQ(p.kind, c.kind) << c.text;
    EXPECT_EQ(p.start.value_or(""), c.start) << c.text;
    EXPECT_EQ(p.end.value_or(""), c.end) << c.text;
    EXPECT_EQ(p.label, c.label) << c.text;
  }
}

// Presets are counted from the given day, and preset names match in any case. The tax year starts
// on 6 April, so 5 April still falls in the previous one.
TEST(Periods, PresetsCountFromTodayAndTheTaxYearTurnsOnTheSixthOfApril) {
  struct Case {
    const char* preset;
    const char* today;
    const char* start;
    const char* end;
  };
  const Case cases[] = {
      {"This month", "2026-12-17", "2026-12-01", "2026-12-31"},
      {"Last month", "2026-01-15", "2025-12-01", "2025-12-31"},
      {"This year", "2026-12-17", "2026-01-01", "2026-12-31"},
      {"This tax year", "2026-04-05", "2025-04-06", "2026-04-05"},
      {"This tax year", "2026-04-06", "2026-04-06", "2027-04-05"},
      {"Last tax year", "2026-04-06", "2025-04-06", "2026-04-05"},
      {"this TAX year", "2027-01-01", "2026-04-06", "2027-04-05"},
  };
  for (const auto& c : cases) {
    const Period p = parse_period(c.preset, c.today);
    EXPECT_EQ(p.start.value_or(""), c.start) << c.preset << " on " << c.today;
    EXPECT_EQ(p.end.value_or(""), c.end) << c.preset << " on " << c.today;
  }
  // The label names the tax year that contains today, not the calendar year.
  EXPECT_EQ(parse_period("This tax year", "2026-04-05").label, "2025/26");
}

TEST(Periods, RefuseWhatTheyCannotReadWithTheFormsInTheMessage) {
  // These are refused: an invalid month, a day that does not exist, a reversed or open-ended
  // range, a two-digit year, year zero and an unknown word.
  for (const char* text : {"2026-13", "2026-02-30..2026-03-01", "last week", "2026-03-31..2026-01-01", "26",
                           "2025/27", "2026-01-01..", "0000"}) {
    EXPECT_THROW((void)parse_period(text, "2026-12-17"), Error) << text;
  }
  try {
    (void)parse_period("soon", "2026-12-17");
    FAIL();
  } catch (const Error& e) {
    // The message for unreadable text lists the accepted forms, a tax-year example among them.
    EXPECT_NE(std::string(e.what()).find("2025/26"), std::string::npos) << e.what();
  }
}

// A period maps to the tax year its end date falls in. A March month ends before the turn and
// gives the earlier year, an April month gives the later one, and "All" has no end, so today is
// used instead.
TEST(Periods, AReportAboutOneTaxYearTakesTheYearThePeriodEndsIn) {
  EXPECT_EQ(tax_year_for(parse_period("2025/26", "2026-12-17"), "2026-12-17"), 2025);
  EXPECT_EQ(tax_year_for(parse_period("2026-03", "2026-12-17"), "2026-12-17"), 2025);
  EXPECT_EQ(tax_year_for(parse_period("2026-04", "2026-12-17"), "2026-12-17"), 2026);
  EXPECT_EQ(tax_year_for(parse_period("2026-01-01..2026-04-05", "2026-12-17"), "2026-12-17"), 2025);
  EXPECT_EQ(tax_year_for(parse_period("All", "2026-04-05"), "2026-04-05"), 2025);
}

}  // namespace
}  // namespace hb::ledger
