// The Home screen as data: cards, sections, subtotals, the empty ledger, notes
// and announcements.
#include <gtest/gtest.h>

#include "gui/element.h"
#include "ledger/accounts.h"
#include "support/temp_ledger.h"
#include "ui/home.h"
#include "ui/theme.h"

namespace hb::ui {
namespace {

using gui::Element;
using gui::Layout;
using gui::Row;

// The texts of one row, looking inside cards.
std::vector<std::string> texts(const Row& row) {
  // Wrapping the row in a one-row Layout lets gui::flatten walk it, including the elements inside
  // cards.
  const Layout one{row};
  std::vector<std::string> out;
  for (const Element* e : gui::flatten(one)) {
    // Only Text and Button elements count; other kinds add no text.
    if (e->kind == gui::Kind::Text || e->kind == gui::Kind::Button) out.push_back(e->text);
  }
  return out;
}

// The top-level row whose first text element reads `first`; null when none.
const Row* row_starting(const Layout& layout, const std::string& first) {
  for (const Row& row : layout) {
    const auto t = texts(row);
    // Rows with no text are skipped, not matched.
    if (!t.empty() && t.front() == first) return &row;
  }
  return nullptr;
}

// The amount cell of the subtotal line labelled `label`; null when none.
const Element* subtotal(const Layout& layout, const std::string& label) {
  for (const Row& row : layout) {
    // A subtotal line is recognised by its shape: four cells, an italic label in the second and
    // the amount in the third.
    if (row.size() == 4 && row[1].text == label && row[1].font && row[1].font->italic) return &row[2];
  }
  return nullptr;
}

// Section headings: bold 9-point mid_green texts.
std::vector<std::string> section_headings(const Layout& layout) {
  std::vector<std::string> out;
  for (const Element* e : gui::flatten(layout)) {
    // Headings are picked out by font and colour alone, so any other text styled the same would be
    // counted too.
    if (e->kind == gui::Kind::Text && e->font == gui::sans(9, gui::FontStyle::Bold) &&
        e->colour == PALETTE.mid_green) {
      out.push_back(e->text);
    }
  }
  return out;
}

struct Card {
  std::string label, amount;
  gui::Colour colour;
};

std::vector<Card> cards(const Layout& layout) {
  std::vector<Card> out;
  for (const Row& row : layout) {
    // A card row has exactly three cells, the first a Column. Each card's label is in its first
    // inner row and its amount in the second; at() throws if a card has another shape.
    if (row.size() != 3 || row[0].kind != gui::Kind::Column) continue;
    for (const Element& card : row) {
      const auto& inner = card.layout;
      out.push_back({inner.at(0).at(0).text, inner.at(1).at(0).text, inner.at(1).at(0).colour});
    }
  }
  return out;
}

std::int64_t account(ledger::Db& db, const std::string& name, const std::string& kind, bool liability,
                     Pence opening) {
  return ledger::create_account(db, name,
                                {.kind = kind, .is_liability = liability, .opening_pence = opening});
}

TEST(Home, EmptyLedgerShowsZeroCardsAndTheEmptyLinesWithoutSections) {
  // Built without the starter chart, so the pane shows only what the test creates.
  test::TempLedger ledger(false);
  const Layout pane = home::layout(*ledger);
  const auto c = cards(pane);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].label, "NET WORTH");
  EXPECT_EQ(c[0].amount, "£0.00");
  EXPECT_EQ(c[0].colour, PALETTE.money_in) << "zero counts as positive";
  EXPECT_EQ(c[1].label, "CASH & ASSETS");
  EXPECT_EQ(c[1].colour, PALETTE.money_in);
  EXPECT_EQ(c[2].label, "MONEY OWED");
  EXPECT_EQ(c[2].amount, "£0.00");
  EXPECT_EQ(c[2].colour, PALETTE.money_out);
  EXPECT_NE(gui::find_text(pane, "No accounts yet — this ledger is empty."), nullptr);
  EXPECT_NE(gui::find_text(pane, "Use  Accounts → Add account  to create your first one."), nullptr);
  EXPECT_TRUE(section_headings(pane).empty());
  EXPECT_EQ(subtotal(pane, "Subtotal"), nullptr);
}

TEST(Home, ACardOwed250IsRedMarkedOwedAndReducesNetWorth) {
  test::TempLedger ledger(false);
  // An opening of 25000 pence on a liability is £250.00 owed.
  account(*ledger, "Visa", "credit", true, 25000);
  const Layout pane = home::layout(*ledger);

  EXPECT_EQ(section_headings(pane), std::vector<std::string>{"MONEY OWED"}) << "only the owed section";
  const Row* line = row_starting(pane, "Visa");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(texts(*line), (std::vector<std::string>{"Visa", "Credit card", "£250.00", "owed"}));
  EXPECT_EQ((*line)[2].colour, PALETTE.money_out) << "coloured by the held value, not the figure";
  EXPECT_EQ((*line)[2].font, home::MONO_B);

  const Element* owed = subtotal(pane, "Subtotal owed");
  ASSERT_NE(owed, nullptr);
  EXPECT_EQ(owed->text, "£250.00");
  EXPECT_EQ(owed->colour, PALETTE.money_out);
  EXPECT_EQ(owed->width, (*line)[2].width) << "lined up with the balance column";

  const auto c = cards(pane);
  ASSERT_EQ(c.size(), 3u);
  // Net worth is assets minus owed: 0 − 250 gives -£250.00, coloured as money out.
  EXPECT_EQ(c[0].amount, "-£250.00");
  EXPECT_EQ(c[0].colour, PALETTE.money_out);
  EXPECT_EQ(c[1].amount, "£0.00");
  EXPECT_EQ(c[2].amount, "£250.00");
}

TEST(Home, SectionsSubtotalsAndWhatIsLeftOut) {
  test::TempLedger ledger(false);
  // Assets: 30000 − 1000 = 29000 pence (£290.00). Owed: 200000 − 5000 = 195000 (£1,950.00). Net
  // worth: 290 − 1950 = -£1,660.00. The archived 99999 counts nowhere.
  account(*ledger, "Savings", "savings", false, 30000);
  account(*ledger, "Everyday", "current", false, -1000);  // overdrawn
  account(*ledger, "Store", "store", true, -5000);        // a card in credit
  account(*ledger, "Car loan", "loan", true, 200000);
  const auto old = account(*ledger, "Old account", "current", false, 99999);
  ledger::archive_account(*ledger, old);

  const Layout pane = home::layout(*ledger);
  EXPECT_EQ(section_headings(pane), (std::vector<std::string>{"CASH & ASSETS", "MONEY OWED"}));
  EXPECT_EQ(gui::find_text(pane, "Old account"), nullptr) << "archived accounts appear nowhere";

  // Members by kind code: current before savings; loan before store.
  std::vector<std::string> names;
  for (const Row& row : pane) {
    const auto t = texts(row);
    // Account lines are picked out as four texts whose first cell is 26 wide and carries a name;
    // subtotal lines start with an empty cell.
    if (t.size() == 4 && row[0].width == 26 && !t[0].empty()) names.push_back(t[0]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Everyday", "Savings", "Car loan", "Store"}));

  const Row* everyday = row_starting(pane, "Everyday");
  ASSERT_NE(everyday, nullptr);
  EXPECT_EQ((*everyday)[2].text, "-£10.00");
  EXPECT_EQ((*everyday)[2].colour, PALETTE.money_out);
  // An asset line leaves its fourth cell empty; only liabilities are marked owed.
  EXPECT_EQ((*everyday)[3].text, "");

  const Row* store = row_starting(pane, "Store");
  ASSERT_NE(store, nullptr);
  EXPECT_EQ((*store)[2].text, "-£50.00") << "in credit: a negative figure";
  EXPECT_EQ((*store)[2].colour, PALETTE.money_in);
  EXPECT_EQ((*store)[3].text, "owed") << "still marked owed";

  const Element* assets = subtotal(pane, "Subtotal");
  ASSERT_NE(assets, nullptr);
  EXPECT_EQ(assets->text, "£290.00");
  EXPECT_EQ(assets->colour, PALETTE.money_in);
  const Element* owed = subtotal(pane, "Subtotal owed");
  ASSERT_NE(owed, nullptr);
  EXPECT_EQ(owed->text, "£1,950.00") << "the card in credit lowers what is owed";
  EXPECT_EQ(owed->colour, PALETTE.money_out);

  const auto c = cards(pane);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].amount, "-£1,660.00") << "archived balance counts in no total";
  EXPECT_EQ(c[1].amount, "£290.00");
  EXPECT_EQ(c[2].amount, "£1,950.00");
}

TEST(Home, NoteAndAnnouncements) {
  test::TempLedger ledger;
  const struct {
    std::optional<std::string> note, announcements;
    std::string note_shown, announcements_shown;
  } cases[] = {
      {std::nullopt, std::nullopt, "", "No announcements."},
      {"Opening balances saved.", "No announcements.\n", "Opening balances saved.", "No announcements."},
      {std::nullopt, "  \n", "", "No announcements."},
      {std::nullopt, "Spring release\nwith charts\n", "", "Spring release\nwith charts"},
  };
  for (const auto& c : cases) {
    const Layout pane = home::layout(*ledger, c.note, c.announcements);
    EXPECT_EQ(gui::get(pane, "-HOME-NOTE-").text, c.note_shown);
    const Element* frame = nullptr;
    // The last Frame in flatten order is the one checked.
    for (const Element* e : gui::flatten(pane)) {
      if (e->kind == gui::Kind::Frame) frame = e;
    }
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->layout.at(0).at(0).text, c.announcements_shown);
  }
}

TEST(Home, ButtonsRaiseTheEventsTheShellRoutes) {
  test::TempLedger ledger;
  const auto keys = gui::keys(home::layout(*ledger));
  // Keys are listed in layout order, so this also fixes the order of the note field and the
  // buttons.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"-HOME-NOTE-", "ACT:ADD_TX", "ACT:TRANSFER", "ACT:IMPORT",
                                      "ACT:OPENING", "NAV:ACCOUNTS", "NAV:TRANSACTIONS", "NAV:TRANSFERS",
                                      "NAV:REPORTS", "NAV:BUDGETS", "NAV:CATEGORIES", "NAV:SETTINGS"}));
}

}  // namespace
}  // namespace hb::ui
