// The shared screen blocks: the table's visible rows, hidden columns, and the
// filter labels.
#include <gtest/gtest.h>

#include "ui/blocks.h"

namespace hb::ui {
namespace {

// n identical two-cell rows, so only the row count differs between cases.
std::vector<std::vector<std::string>> rows_of(int n) {
  return std::vector<std::vector<std::string>>(static_cast<std::size_t>(n), {"a", "b"});
}

TEST(Blocks, TableShowsBetweenFourAndHeightRows) {
  const struct {
    int rows, height, shown;
  } cases[] = {{0, 14, 4}, {3, 14, 4}, {9, 14, 9}, {30, 14, 14}, {30, 8, 8}, {2, 3, 3}};
  for (const auto& c : cases) {
    const gui::Row row = _table({"A", "B"}, rows_of(c.rows), {5, 10}, "-T-", c.height);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].height, c.shown) << c.rows << " rows, height " << c.height;
    // The height only sets the visible size; the table's rows always hold every row given.
    EXPECT_EQ(row[0].table.rows.size(), static_cast<std::size_t>(c.rows))
        << "every row is there to scroll to";
  }
}

TEST(Blocks, TableCarriesKeyWidthsHiddenColumnsAndReturnBinding) {
  const gui::Element t =
      _table({"ID", "Name"}, rows_of(2), {4, 20}, "-PAY-TABLE-", 14, std::vector<bool>{false, true}, true)[0];
  EXPECT_EQ(t.kind, gui::Kind::Table);
  EXPECT_EQ(t.key, "-PAY-TABLE-");
  EXPECT_EQ(t.table.col_widths, (std::vector<int>{4, 20}));
  EXPECT_EQ(t.table.visible_columns, (std::vector<bool>{false, true}));
  EXPECT_TRUE(t.table.bind_return_key);
  EXPECT_EQ(t.table.selection, gui::Selection::Multiple);
  EXPECT_EQ(t.table.heading, (gui::ColourPair{P.white, P.header}));
  EXPECT_EQ(t.table.selected, (gui::ColourPair{P.white, P.mid_green}));
  EXPECT_EQ(t.table.alternate, P.panel);

  // Without the last two arguments there is no visibility list and Return is not bound.
  const gui::Element plain = _table({"A"}, {}, {4}, "-X-")[0];
  EXPECT_TRUE(plain.table.visible_columns.empty()) << "every column shown";
  EXPECT_FALSE(plain.table.bind_return_key);
}

TEST(Blocks, TitleAndTodo) {
  EXPECT_EQ(_title("Payees").size(), 1u);
  const gui::Layout with_sub = _title("Payees", "Who you pay and who pays you");
  ASSERT_EQ(with_sub.size(), 2u);
  EXPECT_EQ(with_sub[1][0].text, "Who you pay and who pays you");
  EXPECT_EQ(with_sub[1][0].colour, P.muted);
  const gui::Element todo = _todo_cell("Pick an account first");
  EXPECT_EQ(todo.colour, P.warning);
  EXPECT_TRUE(todo.font->italic);
  EXPECT_EQ(_todo("x").size(), 1u);
}

TEST(Blocks, ShowsArchivedOnlyForTheShowAllLabel) {
  EXPECT_TRUE(shows_archived("All (incl. archived)"));
  // The match is exact: a different case, a shorter label or an empty one all give false.
  for (const char* label : {"Live accounts", "", "all (incl. archived)", "All"}) {
    EXPECT_FALSE(shows_archived(label)) << label;
  }
  EXPECT_FALSE(shows_archived(std::nullopt));
}

TEST(Blocks, KindTablesFollowTheLedgerKinds) {
  ASSERT_EQ(ACCOUNT_KIND_ORDER.size(), 13u);
  EXPECT_EQ(ACCOUNT_KIND_ORDER.front(), "Current account");
  EXPECT_EQ(ACCOUNT_KIND_ORDER.back(), "Liability");
  for (const auto label : ACCOUNT_KIND_ORDER) {
    const auto it = ACCOUNT_KIND_CODES.find(label);
    ASSERT_NE(it, ACCOUNT_KIND_CODES.end()) << label;
    // Round trip: every label in the order maps to a code whose kind_label gives back the same
    // label.
    EXPECT_EQ(ledger::kind_label(it->second), label);
  }
  // "Everyone" maps to no role, so no role filter applies.
  EXPECT_EQ(PAY_FILTER_ROLE.at("Everyone"), std::nullopt);
  EXPECT_EQ(PAY_FILTER_ROLE.at("Income sources"), "income");
}

}  // namespace
}  // namespace hb::ui
