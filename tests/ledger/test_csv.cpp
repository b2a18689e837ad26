/*
 * Tests the CSV reader against the csv-spectrum corpus, a set of dialect cases, the line each
 * record starts on, refusals that carry a line number, and size limits. A small JSON reader turns
 * each corpus .json file into rows of key and value pairs. Each CSV record after the header is
 * paired with the header into the same shape for comparison. read_all returns every record at
 * once, while Reader::next fills one Record per call and line() reports where that record began.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ledger/csv.h"
#include "ledger/error.h"

namespace csv = hb::ledger::csv;
using Records = std::vector<csv::Record>;

namespace {

// Reads in binary mode so CR LF bytes reach the CSV reader unchanged. A file that fails to open
// yields an empty string, which the caller's ASSERT_FALSE catches.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Just enough JSON for the conformance files: an array of flat objects whose
// values are strings. Keys keep their order.
class ExpectedRows {
 public:
  using Row = std::vector<std::pair<std::string, std::string>>;
  // Walks the grammar '[' objects ']', where each object is '{' string ':' string pairs '}'. A
  // non-string value or missing punctuation throws runtime_error. An empty array gives no rows,
  // and an empty object gives an empty Row.
  static std::vector<Row> parse(const std::string& text) {
    ExpectedRows p{text};
    std::vector<Row> rows;
    p.expect('[');
    if (p.peek() == ']') return rows;
    do {
      Row row;
      p.expect('{');
      if (p.peek() != '}') {
        do {
          std::string key = p.string();
          p.expect(':');
          row.emplace_back(std::move(key), p.string());
        } while (p.accept(','));
      }
      p.expect('}');
      rows.push_back(std::move(row));
    } while (p.accept(','));
    p.expect(']');
    return rows;
  }

 private:
  explicit ExpectedRows(const std::string& t) : text(t) {}
  // Skips whitespace before every token, so layout never matters to the structural checks, and
  // returns NUL at the end of the text.
  char peek() {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    return pos < text.size() ? text[pos] : '\0';
  }
  bool accept(char c) {
    if (peek() != c) return false;
    ++pos;
    return true;
  }
  void expect(char c) {
    if (!accept(c)) throw std::runtime_error(std::string("bad JSON: expected ") + c);
  }
  // Reads from the opening quote to the next unescaped quote; text.at throws out_of_range if the
  // text ends first.
  std::string string() {
    expect('"');
    std::string out;
    while (text.at(pos) != '"') {
      char c = text[pos++];
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      c = text.at(pos++);
      switch (c) {
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          const unsigned cp = std::stoul(text.substr(pos, 4), nullptr, 16);
          pos += 4;
          if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
          } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
          } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
          }
          break;
        }
        default:
          out.push_back(c);  // \" \\ \/
      }
    }
    ++pos;
    return out;
  }
  // Holds a reference, so the parser must not outlive the string given to parse; pos is the cursor
  // that every helper advances.
  const std::string& text;
  std::size_t pos = 0;
};

// Returns the message of the library's Error from read_all, or '(no error)' when the text reads.
// Other exception types propagate to the test.
std::string error_of(std::string_view text) {
  try {
    (void)csv::read_all(text);
  } catch (const hb::ledger::Error& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

// Every csv-spectrum case that fits the dialect: the header names the cells of
// each non-empty record exactly as the package's JSON expects.
TEST(Csv, ReadsTheCsvSpectrumCorpus) {
  // HB_TEST_DATA_DIR has to be defined by the build for this test to compile.
  const std::filesystem::path dir = std::filesystem::path(HB_TEST_DATA_DIR) / "csv-spectrum";
  const char* names[] = {"comma_in_quotes",
                         "empty",
                         "empty_crlf",
                         "escaped_quotes",
                         "json",
                         "newlines",
                         "newlines_crlf",
                         "quotes_and_newlines",
                         "simple",
                         "simple_crlf",
                         "utf8"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string text = slurp(dir / (std::string(name) + ".csv"));
    ASSERT_FALSE(text.empty());
    const auto expected = ExpectedRows::parse(slurp(dir / (std::string(name) + ".json")));
    const Records records = csv::read_all(text);
    ASSERT_FALSE(records.empty());
    const csv::Record& header = records.front();
    std::vector<ExpectedRows::Row> got;
    for (std::size_t r = 1; r < records.size(); ++r) {
      if (records[r].empty()) continue;  // blank lines carry no row in the JSON
      // Every data record must have as many cells as the header before its cells are paired with
      // header names.
      ASSERT_EQ(records[r].size(), header.size());
      ExpectedRows::Row row;
      for (std::size_t i = 0; i < header.size(); ++i) row.emplace_back(header[i], records[r][i]);
      got.push_back(row);
    }
    EXPECT_EQ(got, expected);
  }
}

TEST(Csv, ReadsTheDialect) {
  // In this dialect spaces are data, and a quote is special only as a cell's very first byte. LF,
  // CR LF and a lone CR each end a record. A blank line gives an empty record, but the final line
  // break does not open one.
  const struct {
    const char* name;
    std::string text;
    Records records;
  } cases[] = {
      {"spaces after a comma stay", "a, b ,c", {{"a", " b ", "c"}}},
      {"quoted comma and doubled quote", "\"x,y\",\"say \"\"hi\"\"\"", {{"x,y", "say \"hi\""}}},
      {"stray quote inside an unquoted cell is text", "12\" pizza,a\"b", {{"12\" pizza", "a\"b"}}},
      {"a quote after a space starts no quoted cell", "a, \"b,c\"", {{"a", " \"b", "c\""}}},
      {"LF, CR LF and CR all end records", "a\nb\r\nc\rd", {{"a"}, {"b"}, {"c"}, {"d"}}},
      {"the final line break opens no record", "a,b\r\n", {{"a", "b"}}},
      {"an empty line is a record with no cells", "a\n\n\r\n,\nb", {{"a"}, {}, {}, {"", ""}, {"b"}}},
      {"a trailing comma gives a last empty cell", "a,\nb,", {{"a", ""}, {"b", ""}}},
      {"an empty quoted cell", "\"\",x", {{"", "x"}}},
      {"line breaks inside quotes are kept as written", "\"1\r\n2\r3\n4\",z", {{"1\r\n2\r3\n4", "z"}}},
      {"a leading byte-order mark is dropped", "\xEF\xBB\xBF\"Date\",x", {{"Date", "x"}}},
      {"no text, no records", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(csv::read_all(c.text), c.records) << c.name;
}

TEST(Csv, ReportsTheLineEachRecordStartsOn) {
  csv::Reader reader("h\n\"two\nlines\",x\r\n\r\nlast\rcr");
  csv::Record record;
  std::vector<std::size_t> lines;
  while (reader.next(record)) lines.push_back(reader.line());
  EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 4, 5, 6}));
}

TEST(Csv, RefusesWhatItCannotReadWithTheLine) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"a,b\n1,\"never closed\n2,3\n", "CSV line 2: a quoted cell is not closed before the end of the text"},
      {"a\n\"ab\"c,d", "CSV line 2: unexpected text after a closing quote"},
      {"a\n\"ab\" ,d", "CSV line 2: unexpected text after a closing quote"},
      {"a\r\nb\r\n\xA3"
       "5",
       "CSV line 3: the text is not valid UTF-8 — save the file as UTF-8"},
      {"\xC0\x80", "CSV line 1: the text is not valid UTF-8 — save the file as UTF-8"},          // overlong
      {"\xED\xA0\x80", "CSV line 1: the text is not valid UTF-8 — save the file as UTF-8"},      // surrogate
      {"\xF4\x90\x80\x80", "CSV line 1: the text is not valid UTF-8 — save the file as UTF-8"},  // > U+10FFFF
      {"ok\n\xE2\x82", "CSV line 2: the text is not valid UTF-8 — save the file as UTF-8"},      // cut short
      {"\xFF\xFE"
       "D\0a\0",
       "CSV line 1: the text is not valid UTF-8 — save the file as UTF-8"},  // UTF-16
      {std::string("a\nD\0a\0t\0e\0", 10),
       "CSV line 2: the text holds a NUL byte — save the file as UTF-8 text"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

// Hostile files end quickly with a clear refusal (or read in full) and never
// hold more than one record at a time.
TEST(Csv, SurvivesHostileSizes) {
  // The size error is the one reported even where the closing quote is never found. In the third
  // case each doubled quote becomes one byte: 40000 + 1 + 40000 = 80001 bytes, over the limit.
  const std::string too_long = "CSV line 2: a cell is longer than 65536 bytes";
  EXPECT_EQ(error_of("h\n" + std::string(csv::MAX_FIELD_BYTES + 1, 'x')), too_long);
  EXPECT_EQ(error_of("h\n\"" + std::string(50'000'000, 'x')), too_long);  // one enormous quoted field
  EXPECT_EQ(error_of("h\n\"" + std::string(40'000, 'x') + "\"\"" + std::string(40'000, 'x') + "\""),
            too_long);
  // A cell of exactly MAX_FIELD_BYTES is read in full, so the limit is inclusive.
  EXPECT_EQ(csv::read_all("h\n" + std::string(csv::MAX_FIELD_BYTES, 'x'))[1][0].size(), csv::MAX_FIELD_BYTES);

  std::string wide(4999, ',');  // five thousand columns still read
  EXPECT_EQ(csv::read_all(wide).at(0).size(), 5000u);
  // 4999 commas make 5000 cells, while MAX_FIELDS_PER_RECORD commas make one cell more than the
  // limit.
  EXPECT_EQ(error_of(std::string(csv::MAX_FIELDS_PER_RECORD, ',')),
            "CSV line 1: a record has more than 10000 cells");

  // One byte over MAX_INPUT_BYTES is refused with a message that carries no line number.
  EXPECT_EQ(error_of(std::string(csv::MAX_INPUT_BYTES + 1, '\n')), "the CSV text is larger than 64 MB");

  // A 50 MB statement reads through, one record at a time.
  const std::string line = "2026-03-01,\"CARD PAYMENT TO CORNER SHOP, LONDON\",-12.34\r\n";
  std::string big;
  big.reserve(50'000'000 + line.size());
  while (big.size() < 50'000'000) big += line;
  csv::Reader reader(big);
  csv::Record record;
  std::size_t count = 0;
  while (reader.next(record)) {
    ASSERT_EQ(record.size(), 3u);
    ++count;
  }
  // The quoted comma keeps each record at three cells, and the count equals the number of whole
  // copies of line that were appended.
  EXPECT_EQ(count, big.size() / line.size());
}
