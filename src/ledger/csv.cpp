/*
 * Checks a whole CSV text up front, then hands out records one at a time. The constructor refuses
 * oversized, non-UTF-8 or NUL-bearing text, and next() moves pos_ forward while counting breaks in
 * line_, so errors and line() can name where a record starts. restarted() copies a checked reader
 * and rewinds it, so another delimiter can be tried without checking the text again.
 */
#include "ledger/csv.h"

#include "ledger/error.h"

namespace hb::ledger::csv {
namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

std::size_t line_of(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

}  // namespace

std::string_view strip_bom(std::string_view text) {
  if (text.starts_with(BOM)) text.remove_prefix(BOM.size());
  return text;
}

std::optional<std::size_t> find_invalid_utf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // Lead bytes 0x80 to 0xC1 and 0xF5 upward fall to the else branch: a continuation byte
    // standing alone, the overlong leads 0xC0 and 0xC1, and leads past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;  // no overlong forms
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;  // no overlong forms
      if (c == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
    } else {
      return i;
    }
    // A sequence cut short by the end of the text is reported at its lead byte.
    if (i + len > n) return i;
    if (s[i + 1] < lo || s[i + 1] > hi) return i;
    for (std::size_t k = 2; k < len; ++k) {
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return i;
    }
    i += len;
  }
  return std::nullopt;
}

Reader::Reader(std::string_view text, char delimiter) : text_(strip_bom(text)), delimiter_(delimiter) {
  // stops_[0] follows the delimiter so the unquoted-cell search stops at it; stops_[1] and
  // stops_[2] are the CR and LF.
  stops_[0] = delimiter;
  if (text_.size() > MAX_INPUT_BYTES) {
    throw Error("the CSV text is larger than " + std::to_string(MAX_INPUT_BYTES / (1024 * 1024)) + " MB");
  }
  // UTF-8 is checked before NUL because a NUL byte is itself valid UTF-8, so only the second check
  // catches it.
  if (const auto bad = find_invalid_utf8(text_)) {
    throw Error("CSV line " + std::to_string(line_of(text_, *bad)) +
                ": the text is not valid UTF-8 — save the file as UTF-8");
  }
  if (const auto nul = text_.find('\0'); nul != std::string_view::npos) {
    throw Error("CSV line " + std::to_string(line_of(text_, nul)) +
                ": the text holds a NUL byte — save the file as UTF-8 text");
  }
}

Reader Reader::restarted(char delimiter) const {
  Reader copy = *this;
  copy.pos_ = 0;
  copy.line_ = 1;
  copy.record_line_ = 0;
  copy.delimiter_ = delimiter;
  copy.stops_[0] = delimiter;
  return copy;
}

void Reader::fail(const std::string& what) const {
  throw Error("CSV line " + std::to_string(line_) + ": " + what);
}

bool Reader::next(Record& record) {
  const std::size_t n = text_.size();
  if (pos_ >= n) {
    record.clear();
    return false;
  }
  record_line_ = line_;

  // Cells are written over the strings already in `record`, so a caller that
  // reuses one record allocates almost nothing per line.
  std::size_t used = 0;
  auto cell = [&]() -> std::string& {
    if (used >= MAX_FIELDS_PER_RECORD) {
      fail("a record has more than " + std::to_string(MAX_FIELDS_PER_RECORD) + " cells");
    }
    // Strings past `used` are kept for reuse on later lines and trimmed off by resize when the
    // record ends.
    if (used == record.size()) record.emplace_back();
    std::string& c = record[used++];
    c.clear();
    return c;
  };
  auto end_of_line = [&] {
    if (text_[pos_] == '\r' && pos_ + 1 < n && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
    record.resize(used);
  };
  auto too_long = [&] { fail("a cell is longer than " + std::to_string(MAX_FIELD_BYTES) + " bytes"); };

  if (text_[pos_] == '\n' || text_[pos_] == '\r') {
    end_of_line();
    return true;  // an empty line: a record with no cells
  }

  for (;;) {
    std::string& field = cell();
    if (pos_ < n && text_[pos_] == '"') {
      // Kept so an unclosed quote is reported on the line where it opened, not on the last line of
      // the text.
      const std::size_t opened_on = line_;
      ++pos_;
      for (;;) {
        const std::size_t quote = text_.find('"', pos_);
        // The size is checked before appending, counting the bytes up to the next quote or to the
        // end when there is none, so an oversized field fails without being copied.
        if (field.size() + ((quote == std::string_view::npos ? n : quote) - pos_) > MAX_FIELD_BYTES) {
          too_long();
        }
        if (quote == std::string_view::npos) {
          line_ = opened_on;
          fail("a quoted cell is not closed before the end of the text");
        }
        // Breaks inside quotes still advance line_, so the next record's line() stays right; e.g.
        // a cell spanning two lines moves line_ by one.
        for (std::size_t i = pos_; i < quote; ++i) {
          if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 >= n || text_[i + 1] != '\n'))) ++line_;
        }
        field.append(text_.substr(pos_, quote - pos_));
        pos_ = quote + 1;
        if (pos_ < n && text_[pos_] == '"') {  // a doubled quote stands for one
          if (field.size() + 1 > MAX_FIELD_BYTES) too_long();
          field.push_back('"');
          ++pos_;
          continue;
        }
        break;
      }
      // Only a delimiter, a line break or the end of the text may follow a closing quote; "ab"c is
      // refused.
      if (pos_ < n && text_[pos_] != delimiter_ && text_[pos_] != '\r' && text_[pos_] != '\n') {
        fail("unexpected text after a closing quote");
      }
    } else {
      // Unquoted: everything up to the next comma or line break, spaces and
      // stray quotes included.
      std::size_t end = text_.find_first_of(std::string_view(stops_, 3), pos_);
      if (end == std::string_view::npos) end = n;
      if (end - pos_ > MAX_FIELD_BYTES) too_long();
      field.assign(text_.substr(pos_, end - pos_));
      pos_ = end;
    }
    // Text with no final line break still yields its last record, and the next call returns false.
    if (pos_ >= n) {
      record.resize(used);
      return true;
    }
    if (text_[pos_] == delimiter_) {
      ++pos_;
      continue;  // a comma at the very end still opens one last, empty cell
    }
    end_of_line();
    return true;
  }
}

std::vector<Record> read_all(std::string_view text) {
  Reader reader(text);
  std::vector<Record> records;
  Record record;
  while (reader.next(record)) records.push_back(record);
  return records;
}

}  // namespace hb::ledger::csv
