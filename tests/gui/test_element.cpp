// Layouts as plain data: builders and the look-ups that screen tests rely on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "gui/element.h"

namespace hb::gui {
namespace {

// The keyed input and tick sit inside a Frame inside a Column, two levels deep, so look-ups must
// search nested containers and not only the top rows.
Layout nested_form() {
  return {
      {Text("Title", {.key = "-TITLE-", .font = sans(15, FontStyle::Bold)})},
      {Column({{Text("Inner"), Frame("Box", {{Input("-DEEP-", "x")}, {Check("Tick", "-TICK-", true)}})}},
              {.scroll_y = true}, {.key = "-COL-"}),
       Button("Save", "-SAVE-", {"#FFFFFF", "#1B7F5A"}, {.width = 8})},
      {Table("-TABLE-",
             {.headings = {"ID", "Date"}, .rows = {{"1", "2026-01-01"}}, .visible_columns = {false, true}},
             {.height = 4})},
  };
}

TEST(Layout, FindsElementsByKeyInsideColumnsAndFrames) {
  Layout layout = nested_form();
  const Element* deep = find(layout, "-DEEP-");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->kind, Kind::Input);
  EXPECT_EQ(deep->text, "x");
  EXPECT_EQ(find(layout, "-NOPE-"), nullptr);
  EXPECT_EQ(find(layout, ""), nullptr) << "unkeyed elements are not found by an empty key";
  // get differs from find by throwing out_of_range for a key it cannot find, where find answers
  // nullptr.
  EXPECT_THROW((void)get(layout, "-NOPE-"), std::out_of_range);

  // Found elements can be changed in place, as pane code does before returning.
  find(layout, "-TICK-")->checked = false;
  EXPECT_FALSE(get(layout, "-TICK-").checked);

  // Keys come in layout order, with a container's key before those of its contents. The Text
  // "Inner" and the Frame have no key and are left out.
  EXPECT_EQ(keys(layout),
            (std::vector<std::string>{"-TITLE-", "-COL-", "-DEEP-", "-TICK-", "-SAVE-", "-TABLE-"}));
  ASSERT_NE(find_text(layout, "Inner"), nullptr);
  EXPECT_EQ(find_text(layout, "Box")->kind, Kind::Frame);
  // flatten counts containers as well as their contents, keyed or not: Title, Column, Inner,
  // Frame, Input, Check, Button and Table make 8.
  EXPECT_EQ(flatten(layout).size(), 8u);
}

TEST(Values, ReadersAnswerEmptyForMissingKeysAndOtherKinds) {
  Values values{{"-TEXT-", std::string("abc")}, {"-FLAG-", true}, {"-ROWS-", Rows{0, 2}}};
  EXPECT_EQ(value_text(values, "-TEXT-"), "abc");
  EXPECT_TRUE(value_flag(values, "-FLAG-"));
  EXPECT_EQ(value_rows(values, "-ROWS-"), (Rows{0, 2}));

  // Each reader answers its empty value both for an absent key and for a key holding another kind,
  // instead of throwing.
  for (const char* key : {"-MISSING-", "-FLAG-", "-ROWS-"}) EXPECT_EQ(value_text(values, key), "") << key;
  for (const char* key : {"-MISSING-", "-TEXT-", "-ROWS-"}) EXPECT_FALSE(value_flag(values, key)) << key;
  for (const char* key : {"-MISSING-", "-TEXT-", "-FLAG-"})
    EXPECT_TRUE(value_rows(values, key).empty()) << key;

  EXPECT_TRUE((Event{std::string(WINDOW_CLOSED), {}}.closed()));
  EXPECT_FALSE((Event{"-SAVE-", {}}.closed()));
}

}  // namespace
}  // namespace hb::gui
