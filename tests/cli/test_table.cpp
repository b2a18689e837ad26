// The terminal table: widths in characters, cells made safe, and rows kept
// across the blocks the cells are stored in.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/table.h"

using hb::cli::Column;
using hb::cli::Table;

namespace {

std::string printed(Table& table) {
  std::ostringstream out;
  table.print(out);
  return out.str();
}

}  // namespace

TEST(CliTable, PadsByCharactersAndMakesCellsSafe) {
  Table table({{"Name"}, {"Amount", true}, {"Memo"}});
  table.add_row({"Café", "£1.00", "line\nbreak\tand \x1b[2J"});
  table.add_row({"Tesco", "-£12,345.67"});  // short row: padded
  table.add_row({"", "", std::string_view("nul\0in", 6)});
  EXPECT_EQ(printed(table),
            "Name        Amount  Memo\n"
            "-----  -----------  ----------------------\n"
            "Café         £1.00  line break and \\x1b[2J\n"
            "Tesco  -£12,345.67  \n"
            "                    nul\\x00in\n");
}

TEST(CliTable, EmptyTableIsItsHeadingsAndRule) {
  Table table({{"ID", true}, {"Date"}});
  EXPECT_EQ(printed(table), "ID  Date\n--  ----\n");
}

TEST(CliTable, RowsSpanningManyBlocksComeBackInOrder) {
  // Cells far larger than a block and many small ones between them: every
  // row must come back whole, in order, with nothing shifted between rows.
  Table table({{"N", true}, {"Text"}, {"End"}});
  std::string expected_rows;
  const std::size_t big_widths[] = {700'000, 1'048'600, 0, 300'000, 1'048'575, 1'048'576, 5};
  std::size_t widest = 0;
  for (const std::size_t w : big_widths) widest = std::max(widest, w);
  std::size_t n = 0;
  for (int round = 0; round < 2; ++round) {
    for (const std::size_t w : big_widths) {
      const std::string number = std::to_string(++n);
      const std::string text(w, static_cast<char>('a' + n % 26));
      table.add_row({number, text, "|"});
      expected_rows +=
          std::string(2 - number.size(), ' ') + number + "  " + text + std::string(widest - w, ' ') + "  |\n";
    }
  }
  EXPECT_EQ(table.row_count(), n);
  const std::string out = printed(table);
  const std::string head =
      " N  Text" + std::string(widest - 4, ' ') + "  End\n" + "--  " + std::string(widest, '-') + "  ---\n";
  ASSERT_EQ(out.size(), head.size() + expected_rows.size());
  EXPECT_TRUE(out == head + expected_rows);  // not printed on failure: megabytes
}
