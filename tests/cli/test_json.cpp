/*
 * Tests the tool's JSON writer and reader against each other. The writer cases cover escaping of
 * control characters and bad UTF-8, nesting of objects and arrays, and the logic_error it throws
 * on misuse. The reader cases cover what strict JSON it accepts and the runtime_error it throws on
 * anything else. Most writer output is fed back through parse, so each side checks the other.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "cli/json.h"

namespace json = hb::cli::json;

namespace {

// Runs `body` on a Writer over a string stream; the inner scope ends the Writer before the text is
// read.
std::string write(const std::function<void(json::Writer&)>& body) {
  std::ostringstream out;
  {
    json::Writer w(out);
    body(w);
  }
  return out.str();
}

}  // namespace

TEST(JsonWriter, EscapesEverythingThatWouldBreakTheDocument) {
  const struct {
    std::string text;
    std::string literal;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"line\nbreak\ttab\rcr", R"("line\nbreak\ttab\rcr")"},
      {std::string("nul\0byte", 8), R"("nul\u0000byte")"},
      {"\x01\x1f", R"("\u0001\u001f")"},
      {"£4.99 — café", "\"£4.99 — café\""},
      {"bad \xff byte", R"("bad \ufffd byte")"},
      {"overlong \xc0\xaf", R"("overlong \ufffd\ufffd")"},
      {"cut \xe2\x82", R"("cut \ufffd\ufffd")"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    json::write_string(out, c.text);
    EXPECT_EQ(out.str(), c.literal);
    // Whatever went in, what comes out reads back as a string.
    EXPECT_NO_THROW((void)json::parse(out.str())) << out.str();
  }
}

TEST(JsonWriter, NestsObjectsAndArraysAndReadsBack) {
  const std::string text = write([](json::Writer& w) {
    // The balance is the lowest int64, written as -9223372036854775807LL - 1 because
    // 9223372036854775808 does not fit a long long.
    w.begin_object()
        .field("name", "Current Account")
        .field("balance_pence", std::int64_t{-9223372036854775807LL - 1})
        .field("is_liability", false)
        .null_field("group_name")
        .field("memo", std::optional<std::string>{})
        .key("rows")
        .begin_array()
        .value(1)
        .begin_object()
        .end_object()
        .begin_array()
        .end_array()
        .end_array()
        .end_object();
  });
  const json::Value v = json::parse(text);
  EXPECT_EQ(v["name"].as_string(), "Current Account");
  EXPECT_EQ(v["balance_pence"].as_int(), -9223372036854775807LL - 1);
  EXPECT_FALSE(v["is_liability"].as_bool());
  EXPECT_TRUE(v["group_name"].is_null());
  EXPECT_TRUE(v["memo"].is_null());
  ASSERT_EQ(v["rows"].size(), 3u);
  EXPECT_EQ(v["rows"][0].as_int(), 1);
  EXPECT_EQ(v["rows"][1].size(), 0u);
  EXPECT_EQ(v["rows"][2].size(), 0u);
  // Member order is kept.
  EXPECT_EQ(v.as_object().front().first, "name");
}

TEST(JsonWriter, RefusesMisuseInsteadOfWritingBrokenJson) {
  std::ostringstream out;
  json::Writer w(out);
  w.begin_object();
  EXPECT_THROW(w.value(1), std::logic_error);  // a value needs a key in an object
  EXPECT_THROW(w.end_array(), std::logic_error);
  // A second key while one waits for its value throws; value(1) then completes the member so
  // end_object is allowed.
  w.key("a");
  EXPECT_THROW(w.key("b"), std::logic_error);
  w.value(1).end_object();
}

TEST(JsonReader, ReadsStrictJson) {
  const json::Value v = json::parse(R"( [1, -2, 3.5, 1e3, "a\u00e9\ud83d\ude00", true, null, {"k": []}] )");
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[1].as_int(), -2);
  EXPECT_FALSE(v[2].is_int());
  EXPECT_EQ(v[4].as_string(), "a\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_TRUE(v[5].as_bool());
  EXPECT_TRUE(v[6].is_null());
  EXPECT_TRUE(v[7].has("k"));
}

TEST(JsonReader, RefusesWhatIsNotJson) {
  for (const char* bad : {"", "[1,]", "{\"a\" 1}", "[01]", "\"\\ud800\"", "[1] x", "'a'", "[\"\x01\"]", "nul",
                          "\"\xff\"", "{\"a\":1,}"}) {
    EXPECT_THROW((void)json::parse(bad), std::runtime_error) << bad;
  }
  // Balanced brackets 500 levels deep are still refused.
  EXPECT_THROW((void)json::parse(std::string(500, '[') + std::string(500, ']')), std::runtime_error);
}
