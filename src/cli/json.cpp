/*
 * Writes JSON text straight to a stream and reads strict JSON into a Value tree. The Writer keeps
 * a stack of open containers, each with its kind, compact flag and item count. before_value, key
 * and newline use that stack to place commas, line breaks and two-space indentation, and
 * after_key_ marks that the next value belongs to a key just written. Calls must nest: inside an
 * object every value follows key, and each begin_ needs the matching end_, or std::logic_error is
 * thrown. The reader is a recursive-descent Parser over a string_view that shares utf8_length with
 * write_string, so the bytes the writer replaces with U+FFFD are exactly the ones the parser
 * refuses.
 */
#include "cli/json.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace hb::cli::json {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t n = 0;
  std::uint32_t cp = 0;
  // Lead bytes C0 and C1 are left out because they could only start an overlong two-byte form; F5
  // and up are left out because they would start values past U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text counts as invalid instead of being read past the
  // end.
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Decoded-value checks: E0 80 80 decodes to 0, below 0x800, so it is overlong and gives 0; F4 90
  // 80 80 decodes to 0x110000, past 0x10FFFF.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF) return 0;
  // ED A0 80 decodes to 0xD800, a surrogate, which UTF-8 may not carry.
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return n;
}

}  // namespace

void write_string(std::ostream& out, std::string_view text) {
  // Built whole and written once: a stream write per character is most of
  // the time of a large listing.
  std::string escaped;
  escaped.reserve(text.size() + 2);
  escaped += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Printable ASCII other than quote and backslash is copied as is; 0x7F passes through this
    // test too.
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      escaped += static_cast<char>(c);
      ++i;
      continue;
    }
    switch (c) {
      case '"':
        escaped += "\\\"";
        ++i;
        continue;
      case '\\':
        escaped += "\\\\";
        ++i;
        continue;
      case '\n':
        escaped += "\\n";
        ++i;
        continue;
      case '\r':
        escaped += "\\r";
        ++i;
        continue;
      case '\t':
        escaped += "\\t";
        ++i;
        continue;
      case '\b':
        escaped += "\\b";
        ++i;
        continue;
      case '\f':
        escaped += "\\f";
        ++i;
        continue;
      default:
        break;
    }
    if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      escaped += buf;
      ++i;
      continue;
    }
    // A byte from 0x80 up must start a whole valid sequence, which is then copied unchanged.
    const std::size_t n = utf8_length(text, i);
    if (n == 0) {
      escaped += "\\ufffd";
      ++i;
      continue;
    }
    escaped.append(text.data() + i, n);
    i += n;
  }
  escaped += '"';
  out.write(escaped.data(), static_cast<std::streamsize>(escaped.size()));
}

// Flushes only when every container was closed; a Writer destroyed mid-document, such as by a
// thrown exception, does not flush.
Writer::~Writer() {
  if (stack_.empty()) out_.flush();
}

// A compact container gets no line break. Otherwise it writes a newline plus two spaces per open
// container, so callers set the stack to the depth the next token should sit at.
void Writer::newline() {
  if (!stack_.empty() && stack_.back().compact) return;
  const std::string indent = "\n" + std::string(2 * stack_.size(), ' ');
  out_.write(indent.data(), static_cast<std::streamsize>(indent.size()));
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A top-level value gets no separator or indentation.
  if (stack_.empty()) return;
  if (stack_.back().object) throw std::logic_error("json: a value inside an object needs a key");
  // Post-increment puts the comma before every item but the first. A value right after a key never
  // gets here, because key already counted and separated that member.
  if (stack_.back().items++ > 0) out_ << (stack_.back().compact ? ", " : ",");
  newline();
}

Writer& Writer::key(std::string_view name) {
  // A key needs the innermost container to be an object with no key still waiting for its value.
  if (stack_.empty() || !stack_.back().object || after_key_)
    throw std::logic_error("json: key outside an object");
  if (stack_.back().items++ > 0) out_ << (stack_.back().compact ? ", " : ",");
  newline();
  write_string(out_, name);
  out_ << ": ";
  after_key_ = true;
  return *this;
}

Writer& Writer::begin_object(bool compact) {
  before_value();
  out_.put('{');
  // Compact is inherited, so anything opened inside a compact container is compact too.
  stack_.push_back({true, compact || (!stack_.empty() && stack_.back().compact), 0});
  return *this;
}

Writer& Writer::begin_array(bool compact) {
  before_value();
  out_.put('[');
  stack_.push_back({false, compact || (!stack_.empty() && stack_.back().compact), 0});
  return *this;
}

Writer& Writer::end_object() {
  if (stack_.empty() || !stack_.back().object || after_key_)
    throw std::logic_error("json: unbalanced object");
  const bool had_items = stack_.back().items > 0;
  const bool compact = stack_.back().compact;
  // The frame is popped before the newline, so the closing brace lines up with the line that
  // opened the object; an empty or compact object closes straight after, giving {}.
  if (had_items && !compact) {
    stack_.pop_back();
    newline();
  } else {
    stack_.pop_back();
  }
  out_.put('}');
  // Closing the outermost container ends the document with a newline.
  if (stack_.empty()) out_.put('\n');
  return *this;
}

Writer& Writer::end_array() {
  // after_key_ is not checked here, since a key can only be pending while an object is innermost.
  if (stack_.empty() || stack_.back().object) throw std::logic_error("json: unbalanced array");
  const bool had_items = stack_.back().items > 0;
  const bool compact = stack_.back().compact;
  stack_.pop_back();
  if (had_items && !compact) newline();
  out_.put(']');
  if (stack_.empty()) out_.put('\n');
  return *this;
}

Writer& Writer::value(std::string_view text) {
  before_value();
  write_string(out_, text);
  return *this;
}

Writer& Writer::value(std::int64_t number) {
  before_value();
  out_ << number;
  return *this;
}

Writer& Writer::value(bool flag) {
  before_value();
  out_ << (flag ? "true" : "false");
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_ << "null";
  return *this;
}

// ---- reading ----------------------------------------------------------------

bool Value::as_bool() const {
  if (!is_bool()) throw std::runtime_error("json: not a boolean");
  return std::get<bool>(data);
}
std::int64_t Value::as_int() const {
  if (!is_int()) throw std::runtime_error("json: not an integer");
  return std::get<std::int64_t>(data);
}
const std::string& Value::as_string() const {
  if (!is_string()) throw std::runtime_error("json: not a string");
  return std::get<std::string>(data);
}
const Array& Value::as_array() const {
  if (!is_array()) throw std::runtime_error("json: not an array");
  return std::get<Array>(data);
}
const Object& Value::as_object() const {
  if (!is_object()) throw std::runtime_error("json: not an object");
  return std::get<Object>(data);
}
bool Value::has(std::string_view name) const {
  // Members are scanned in order, so when names repeat, has and operator[] both see the first one.
  for (const auto& [k, v] : as_object()) {
    if (k == name) return true;
  }
  return false;
}
const Value& Value::operator[](std::string_view name) const {
  for (const auto& [k, v] : as_object()) {
    if (k == name) return v;
  }
  throw std::runtime_error("json: no member '" + std::string(name) + "'");
}
const Value& Value::operator[](std::size_t index) const {
  const auto& items = as_array();
  if (index >= items.size()) throw std::runtime_error("json: index out of range");
  return items[index];
}
std::size_t Value::size() const {
  // Anything that is neither an array nor an object makes as_object throw.
  if (is_array()) return as_array().size();
  return as_object().size();
}

namespace {

// The top value is depth 0 and each level of nesting adds one; a value deeper than this is
// refused, which bounds the recursion.
constexpr int MAX_DEPTH = 200;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Parses exactly one value and then allows only trailing whitespace.
  Value document() {
    Value v = parse_value(0);
    skip_space();
    if (pos_ != text_.size()) fail("unexpected text after the document");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("invalid JSON at offset " + std::to_string(pos_) + ": " + what);
  }

  void skip_space() {
    // Only the four whitespace characters JSON allows are skipped.
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool literal(std::string_view word) {
    // substr clamps at the end of the text, so a short remainder simply fails to match.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  Value parse_value(int depth) {
    if (depth > MAX_DEPTH) fail("nested too deeply");
    skip_space();
    if (pos_ >= text_.size()) fail("unexpected end");
    const char c = text_[pos_];
    if (c == '{') return parse_object(depth);
    if (c == '[') return parse_array(depth);
    if (c == '"') return Value{parse_string()};
    // Literals are tried after the structural characters; anything that matches none of them and
    // does not start a number fails.
    if (literal("true")) return Value{true};
    if (literal("false")) return Value{false};
    if (literal("null")) return Value{nullptr};
    if (c == '-' || (c >= '0' && c <= '9')) return parse_number();
    fail("unexpected character");
  }

  Value parse_object(int depth) {
    ++pos_;
    Object members;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return Value{std::move(members)};
    }
    for (;;) {
      skip_space();
      // After a comma a member name must follow, so a trailing comma such as {"a":1,} fails here.
      if (pos_ >= text_.size() || text_[pos_] != '"') fail("expected a member name");
      std::string name = parse_string();
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != ':') fail("expected ':'");
      ++pos_;
      Value v = parse_value(depth + 1);
      // Members are appended in document order, and repeated names are all kept.
      members.emplace_back(std::move(name), std::move(v));
      skip_space();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        return Value{std::move(members)};
      }
      fail("expected ',' or '}'");
    }
  }

  Value parse_array(int depth) {
    ++pos_;
    Array items;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return Value{std::move(items)};
    }
    for (;;) {
      // After a comma parse_value runs again, so [1,] fails on the ']' as an unexpected character.
      items.push_back(parse_value(depth + 1));
      skip_space();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        return Value{std::move(items)};
      }
      fail("expected ',' or ']'");
    }
  }

  // Reads exactly four hex digits of either case and leaves pos_ just after them.
  unsigned hex4() {
    if (pos_ + 4 > text_.size()) fail("short \\u escape");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = text_[pos_++];
      v <<= 4;
      if (h >= '0' && h <= '9')
        v |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f')
        v |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        v |= static_cast<unsigned>(h - 'A' + 10);
      else
        fail("bad \\u escape");
    }
    return v;
  }

  // Callers pass only values up to 0x10FFFF with surrogates excluded, so the last branch covers
  // the four-byte range.
  static void put_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string parse_string() {
    ++pos_;  // opening quote
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) fail("unterminated string");
      const unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return out;
      }
      // Raw bytes below 0x20 must be escaped inside JSON strings.
      if (c < 0x20) fail("control character in a string");
      if (c == '\\') {
        ++pos_;
        if (pos_ >= text_.size()) fail("unterminated escape");
        const char e = text_[pos_++];
        switch (e) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            std::uint32_t cp = hex4();
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              if (!literal("\\u")) fail("lone surrogate");
              const unsigned low = hex4();
              if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
              fail("lone surrogate");
            }
            put_utf8(out, cp);
            break;
          }
          default:
            fail("bad escape");
        }
        continue;
      }
      // Unescaped text, ASCII included, is checked with utf8_length, so invalid UTF-8 is an error
      // here where the writer would have put U+FFFD.
      const std::size_t n = utf8_length(text_, pos_);
      if (n == 0) fail("invalid UTF-8");
      out.append(text_.substr(pos_, n));
      pos_ += n;
    }
  }

  Value parse_number() {
    const std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    const auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    // A leading 0 stands alone: in "012" only "0" is read, and the "12" left over fails in the
    // caller.
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
    } else if (digits() == 0) {
      fail("bad number");
    }
    bool integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      integral = false;
      if (digits() == 0) fail("bad number");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      integral = false;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) fail("bad number");
    }
    const std::string_view number = text_.substr(start, pos_ - start);
    if (integral) {
      std::int64_t v = 0;
      // Only plain integers go through from_chars; one that overflows int64, such as
      // 9223372036854775808, falls through to the double path.
      const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
      if (ec == std::errc() && end == number.data() + number.size()) return Value{v};
    }
    // Fractions, exponents and integers beyond 64 bits.
    return Value{std::stod(std::string(number))};
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// Parses the whole text as one document. The text only has to live for the call, since strings are
// copied into the Value.
Value parse(std::string_view text) { return Parser(text).document(); }

}  // namespace hb::cli::json
