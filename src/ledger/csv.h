#pragma once
// A reader for the common CSV dialect that bank statements use: comma
// separator, double-quote quoting with a doubled quote standing for one,
// quoted fields that may span lines, CR LF / LF / CR line ends, and spaces
// after a comma kept as part of the cell.
//
// Statements come from outside, so the reader is written to survive hostile
// files: it reads one record at a time (memory grows with the widest record,
// never with the file), and every size it accepts is bounded by the limits
// below. Anything beyond a limit, and content it cannot read unambiguously,
// is refused with an hb::ledger::Error naming the line.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hb::ledger::csv {

// Limits on what the reader accepts. A real statement is far below each one.
//  - MAX_INPUT_BYTES: the whole text. Room for a 50 MB export, small enough to
//    hold in memory comfortably.
//  - MAX_FIELD_BYTES: one cell. Bank descriptions run to a few hundred bytes;
//    a file that is one enormous field stops here instead of filling memory.
//  - MAX_FIELDS_PER_RECORD: cells in one record. A few thousand columns still
//    read; a line of millions of commas does not.
inline constexpr std::size_t MAX_INPUT_BYTES = 64u * 1024u * 1024u;
inline constexpr std::size_t MAX_FIELD_BYTES = 64u * 1024u;
inline constexpr std::size_t MAX_FIELDS_PER_RECORD = 10'000;

using Record = std::vector<std::string>;

// Reads records one at a time from text held by the caller (which must
// outlive the reader). The constructor checks the whole text first: its size,
// that it is UTF-8 (a leading byte-order mark is dropped), and that it holds
// no NUL byte (a UTF-16 file or a binary file would otherwise read as junk).
class Reader {
 public:
  // `delimiter` separates cells: a comma, or a semicolon or tab for the
  // statements that use one.
  explicit Reader(std::string_view text, char delimiter = ',');

  // Fills `record` with the next record and returns true, or returns false at
  // the end of the text. An empty line is a record with no cells; the line
  // break after the last record does not start another one.
  bool next(Record& record);

  // The line (1-based) on which the record last returned starts.
  [[nodiscard]] std::size_t line() const { return record_line_; }
  // A reader of the same (already checked) text from its start, cells
  // separated by `delimiter`.
  [[nodiscard]] Reader restarted(char delimiter) const;
  // The text being read, its byte-order mark dropped.
  [[nodiscard]] std::string_view text() const { return text_; }

 private:
  [[noreturn]] void fail(const std::string& what) const;

  std::string_view text_;
  char delimiter_ = ',';
  char stops_[4] = {',', '\r', '\n', '\0'};  // what ends an unquoted cell
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t record_line_ = 0;
};

// Every record of the text (for small inputs and tests).
[[nodiscard]] std::vector<Record> read_all(std::string_view text);

// The text without a leading UTF-8 byte-order mark.
[[nodiscard]] std::string_view strip_bom(std::string_view text);

// The offset of the first byte that makes the text invalid UTF-8 (overlong
// forms, surrogates and values beyond U+10FFFF included), or nothing.
[[nodiscard]] std::optional<std::size_t> find_invalid_utf8(std::string_view text);

}  // namespace hb::ledger::csv
