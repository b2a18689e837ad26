/*
 * Reads an OFX statement in one forward pass. read_ofx decodes the bytes and takes the version
 * from the header, then a Reader walks the text tag by tag, keeping a stack of open element names.
 * A tag followed by text before the next '<' is a leaf, routed by the innermost known aggregate
 * around it; a tag with no text opens an element, and a closing tag unwinds the stack to its
 * match. Each transaction is built in one slot while a statement is open and handed to the
 * callback when its STMTTRN ends, so OfxHead keeps only statement summaries. _ofx_date and
 * _ofx_amount turn leaf text into ISO dates and pence, or nullopt.
 */
#include "ledger/ofx.h"

#include <algorithm>
#include <array>

#include "ledger/csv.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/import_parse.h"

namespace hb::ledger {
namespace ofx_detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Uses the first eight digits as YYYYMMDD and ignores any time and zone after them:
// "20260301120000.000[-5:EST]" gives 2026, 3, 1 and so "2026-03-01", while a month of 13 or a 31
// February gives nullopt.
std::optional<std::string> _ofx_date(std::string_view text) {
  const std::string_view t = import_detail::_trim(text);
  if (t.size() < 8 || !std::all_of(t.begin(), t.begin() + 8, is_digit)) return std::nullopt;
  // What follows the day is a time and zone, or nothing.
  if (t.size() > 8 && !is_digit(t[8]) && t[8] != '.' && t[8] != '[') return std::nullopt;
  // Only ever used over the eight characters already checked as digits, so plain accumulation is
  // enough.
  const auto number = [&](std::size_t from, std::size_t length) {
    int v = 0;
    for (std::size_t i = from; i < from + length; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  const dates::Ymd day{number(0, 4), number(4, 2), number(6, 2)};
  if (day.year < 1 || day.month < 1 || day.month > 12 || day.day < 1 ||
      day.day > dates::days_in_month(day.year, day.month)) {
    return std::nullopt;
  }
  return dates::format_iso(day);
}

// Reads an optional sign, the whole digits, then a fraction after the first point or comma, scaled
// to exactly two digits. "-12.5" gives whole "12" and fraction "5", so value is 12, 120, 1205,
// then 12050? No: 1 then 12, then 125 then 1250, returned as -1250. A thousands separator fails:
// "1,234.56" leaves the fraction "234.56", which is not all digits.
std::optional<Pence> _ofx_amount(std::string_view text) {
  std::string_view t = import_detail::_trim(text);
  bool negative = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  const std::size_t point = t.find_first_of(".,");
  const std::string_view whole = t.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
  // Digits past the pence are allowed only as zeros ("12.340").
  while (fraction.size() > 2 && fraction.back() == '0') fraction.remove_suffix(1);
  // A lone sign or "." fails with both parts empty, while ".5" reads as 50 pence. The 13-digit cap
  // keeps the value times 100 below 10^15, inside 64 bits, before MAX_AMOUNT_PENCE is tested.
  if ((whole.empty() && fraction.empty()) || whole.size() > 13 || fraction.size() > 2 ||
      !std::all_of(whole.begin(), whole.end(), is_digit) ||
      !std::all_of(fraction.begin(), fraction.end(), is_digit)) {
    return std::nullopt;
  }
  Pence value = 0;
  for (const char c : whole) value = value * 10 + (c - '0');
  for (std::size_t i = 0; i < 2; ++i) value = value * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  if (value > MAX_AMOUNT_PENCE) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace ofx_detail

namespace {

using ofx_detail::_ofx_amount;
using ofx_detail::_ofx_date;

// Limits that turn a runaway file into an Error: the number of elements open at once, and the
// bytes between '<' and '>'.
constexpr std::size_t MAX_DEPTH = 64;
constexpr std::size_t MAX_TAG_BYTES = 256;

// The aggregates whose leaves matter. Any other element without a value may
// be an aggregate or an empty leaf; it never becomes a leaf's parent.
constexpr std::array<std::string_view, 10> KNOWN{"STMTRS",     "CCSTMTRS",  "STMTTRN", "BANKACCTFROM",
                                                 "CCACCTFROM", "LEDGERBAL", "PAYEE",   "BANKACCTTO",
                                                 "CCACCTTO",   "AVAILBAL"};

bool known(std::string_view name) { return std::find(KNOWN.begin(), KNOWN.end(), name) != KNOWN.end(); }

// ASCII letters only, so tag names compare regardless of case; any other byte, including those of
// UTF-8 text, passes unchanged.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The five XML entities and numeric references; anything else as written.
std::string unescape(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    // An '&' with no ';' within ten bytes is kept as written and scanning resumes at the next
    // byte, so "AT&T" comes through unchanged.
    const std::size_t semi = s.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) {
      out.push_back('&');
      continue;
    }
    const std::string_view name = s.substr(i + 1, semi - i - 1);
    std::optional<char32_t> code;
    if (name == "amp") code = '&';
    if (name == "lt") code = '<';
    if (name == "gt") code = '>';
    if (name == "quot") code = '"';
    if (name == "apos") code = '\'';
    // "&#233;" and "&#xE9;" both give 233; "&#" or "&#x" with no digits is not ok and stays
    // literal.
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      char32_t v = 0;
      bool ok = name.size() > (hex ? 2u : 1u);
      for (const char c : name.substr(hex ? 2 : 1)) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // Stopping once v passes the Unicode ceiling means a long run of digits cannot wrap
        // char32_t before the range test below.
        if (digit < 0 || v > 0x10FFFF) {
          ok = false;
          break;
        }
        v = v * (hex ? 16 : 10) + static_cast<char32_t>(digit);
      }
      // Control characters and surrogates are not text a statement holds.
      if (ok && v >= 0x20 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) code = v;
    }
    if (!code) {
      out.push_back('&');
      continue;
    }
    // Encodes the code point as UTF-8 in one to four bytes: 233 is below 0x800, so it becomes 0xC3
    // then 0xA9.
    const char32_t c = *code;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    // Jumps to the ';'; the loop's increment then steps past it.
    i = semi;
  }
  return out;
}

// "VERSION:102" in an SGML header, VERSION="211" in the XML one.
std::string header_version(std::string_view head) {
  std::string digits;
  const std::string h = upper(head);
  std::size_t at = h.find("VERSION:");
  if (at != std::string::npos) {
    at += 8;
  } else if ((at = h.find("<?OFX")) != std::string::npos) {
    at = h.find("VERSION=\"", at);
    if (at != std::string::npos) at += 9;
  }
  if (at == std::string::npos) return "";
  while (at < h.size() && digits.size() < 3 && h[at] >= '0' && h[at] <= '9') digits.push_back(h[at++]);
  if (digits.size() != 3) return "";
  return std::string(1, digits[0]) + "." + digits.substr(1);
}

std::string line_text(std::int64_t line) { return "line " + std::to_string(line) + ": "; }

// Holds the parse state from tag to tag: line_ counts newlines passed so errors name the line a
// tag starts on, stack_ the open elements, statement_ the index in head_.statements of the open
// statement, transaction_ the one being filled. head_ and each_ are references, so both must
// outlive run.
class Reader {
 public:
  Reader(std::string_view text, OfxHead& head, const std::function<void(std::size_t, OfxTransaction&)>& each)
      : text_(text), head_(head), each_(each) {}

  void run() {
    // Text before the first '<', the SGML header, is skipped, but its newlines still count.
    std::size_t pos = text_.find('<');
    count_lines(0, pos);
    while (pos < text_.size()) {
      // Text between tags has already been taken as a leaf's value; only its newlines matter here.
      if (text_[pos] != '<') {
        const std::size_t next = text_.find('<', pos);
        count_lines(pos, next);
        pos = next;
        continue;
      }
      const std::int64_t tag_line = line_;
      if (text_.substr(pos, 4) == "<!--") {
        const std::size_t end = text_.find("-->", pos);
        if (end == std::string_view::npos) throw Error(line_text(tag_line) + "a comment that never ends");
        count_lines(pos, end);
        pos = end + 3;
        continue;
      }
      const std::size_t gt = text_.find('>', pos);
      const std::size_t lt = text_.find('<', pos + 1);
      // A '<' met before the next '>' means the tag was never closed.
      if (gt == std::string_view::npos || (lt != std::string_view::npos && lt < gt)) {
        throw Error(line_text(tag_line) + "a tag is not closed with '>'");
      }
      std::string_view tag = text_.substr(pos + 1, gt - pos - 1);
      count_lines(pos, gt);
      pos = gt + 1;
      // Processing instructions and declarations, the XML <?OFX header among them, are passed
      // over.
      if (tag.empty() || tag.front() == '?' || tag.front() == '!') continue;
      if (tag.size() > MAX_TAG_BYTES)
        throw Error(line_text(tag_line) + "a tag longer than anything OFX uses");
      const bool closing = tag.front() == '/';
      if (closing) tag.remove_prefix(1);
      const bool self_closed = !closing && tag.back() == '/';
      if (self_closed) tag.remove_suffix(1);
      std::string name = upper(import_detail::_trim(tag.substr(0, tag.find_first_of(" \t\r\n"))));
      if (name.empty()) throw Error(line_text(tag_line) + "a tag without a name");
      // The value is the trimmed text up to the next '<': "<TRNAMT>-12.50\n<FITID>" gives
      // "-12.50". In the XML form that text is followed by the leaf's own closing tag, which close
      // then ignores through last_leaf_.
      const std::size_t value_end = std::min(text_.find('<', pos), text_.size());
      const std::string_view raw_value = import_detail::_trim(text_.substr(pos, value_end - pos));
      // Every branch but a valued leaf clears last_leaf_, so only the closing tag right after a
      // leaf is ignored.
      if (closing) {
        close(name);
        last_leaf_.clear();
      } else if (self_closed) {
        last_leaf_.clear();
      } else if (!raw_value.empty()) {
        if (raw_value.size() > csv::MAX_FIELD_BYTES) {
          throw Error(line_text(tag_line) + "a value longer than " + std::to_string(csv::MAX_FIELD_BYTES) +
                      " bytes");
        }
        leaf(name, unescape(raw_value));
        last_leaf_ = std::move(name);
      } else {
        open(std::move(name), tag_line);
        last_leaf_.clear();
      }
    }
    if (statement_) {
      throw Error(line_text(head_.statements[*statement_].line) +
                  "the statement never ends — the file may be cut short");
    }
  }

 private:
  void count_lines(std::size_t from, std::size_t to) {
    // `to` may be npos when no further '<' exists.
    to = std::min(to, text_.size());
    line_ += std::count(text_.begin() + static_cast<std::ptrdiff_t>(from),
                        text_.begin() + static_cast<std::ptrdiff_t>(to), '\n');
  }

  // Passes over unknown names such as BANKTRANLIST or an empty leaf left open, so a leaf's parent
  // is the nearest aggregate that matters.
  std::string_view parent() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if (known(*it)) return *it;
    }
    return {};
  }

  void open(std::string name, std::int64_t line) {
    if (stack_.size() >= MAX_DEPTH) throw Error(line_text(line) + "elements nested too deeply");
    if (name == "INVSTMTMSGSRSV1") ++head_.investment_sections;
    // Only a statement opened while none is open starts one; a nested one is pushed but does not
    // start another.
    if ((name == "STMTRS" || name == "CCSTMTRS") && !statement_) {
      if (head_.statements.size() >= MAX_STATEMENTS) throw Error(line_text(line) + "too many statements");
      head_.statements.push_back({.credit_card = name == "CCSTMTRS", .line = line});
      statement_ = head_.statements.size() - 1;
    }
    // A STMTTRN outside any statement gets no slot, so its leaves are dropped; emplace discards
    // any transaction left unfinished.
    if (name == "STMTTRN" && statement_) {
      transaction_.emplace();
      transaction_->line = line;
    }
    stack_.push_back(std::move(name));
  }

  // A closing tag ends the innermost open element of its name and any left
  // open inside it; one that matches nothing open (an XML leaf's own closing
  // tag, or a stray one) changes nothing.
  void close(const std::string& name) {
    // The closing tag of the leaf just read, as in "<NAME>Shop</NAME>", changes nothing.
    if (name == last_leaf_) return;
    const auto it = std::find(stack_.rbegin(), stack_.rend(), name);
    if (it == stack_.rend()) return;
    // keep is the index of the match: with [OFX, STMTRS, BANKTRANLIST] and a closing STMTRS, rend
    // minus it is 2, keep is 1, and BANKTRANLIST then STMTRS are ended, innermost first.
    const std::size_t keep = static_cast<std::size_t>(stack_.rend() - it) - 1;
    while (stack_.size() > keep) {
      ended(stack_.back());
      stack_.pop_back();
    }
  }

  void ended(const std::string& name) {
    if (name == "STMTTRN" && transaction_ && statement_) {
      // total_ counts across all statements, so the cap applies to the whole file.
      if (++total_ > MAX_STATEMENT_ROWS) {
        throw Error("the file has more than " + std::to_string(MAX_STATEMENT_ROWS) +
                    " transactions — split it into smaller files");
      }
      ++head_.statements[*statement_].transactions;
      // The callback receives the transaction by reference before the slot is reset.
      each_(*statement_, *transaction_);
      transaction_.reset();
    }
    // Ending a statement drops any transaction still unfinished inside it.
    if (name == "STMTRS" || name == "CCSTMTRS") {
      transaction_.reset();
      statement_.reset();
    }
  }

  void leaf(const std::string& name, std::string value) {
    const std::string_view within = parent();
    if (within == "STMTTRN" && transaction_) {
      OfxTransaction& t = *transaction_;
      // Both the parsed value and the text as written are kept, so a date that fails to parse can
      // still be shown.
      if (name == "DTPOSTED") {
        t.date = _ofx_date(value);
        t.date_text = std::move(value);
      } else if (name == "TRNAMT") {
        t.pence = _ofx_amount(value);
        t.amount_text = std::move(value);
      } else if (name == "FITID") {
        t.fitid = std::move(value);
      } else if (name == "NAME" || (name == "PAYEE" && t.name.empty())) {
        t.name = std::move(value);
      } else if (name == "MEMO") {
        t.memo = std::move(value);
      } else if (name == "TRNTYPE") {
        t.type = std::move(value);
      }
      return;
    }
    if (within == "PAYEE" && transaction_ && name == "NAME" && transaction_->name.empty()) {
      transaction_->name = std::move(value);
      return;
    }
    // Statement-level leaves count only while a statement is open.
    if (!statement_) return;
    OfxStatement& s = head_.statements[*statement_];
    if ((within == "BANKACCTFROM" || within == "CCACCTFROM") && name == "ACCTID") {
      s.account_id = std::move(value);
    } else if ((within == "STMTRS" || within == "CCSTMTRS") && name == "CURDEF") {
      s.currency = std::move(value);
    } else if (within == "LEDGERBAL" && name == "BALAMT") {
      s.ledger_balance = _ofx_amount(value);
    } else if (within == "LEDGERBAL" && name == "DTASOF") {
      s.balance_date = _ofx_date(value);
    }
  }

  static constexpr std::size_t MAX_STATEMENTS = 1000;

  std::string_view text_;
  OfxHead& head_;
  const std::function<void(std::size_t, OfxTransaction&)>& each_;
  std::int64_t line_ = 1;
  std::vector<std::string> stack_;
  std::string last_leaf_;
  std::optional<std::size_t> statement_;
  std::optional<OfxTransaction> transaction_;
  std::size_t total_ = 0;
};

}  // namespace

OfxHead read_ofx(std::string_view bytes, const std::function<void(std::size_t, OfxTransaction&)>& each) {
  OfxHead head;
  std::string storage;
  // storage is declared here, beside text, so whatever decode_view keeps in it lasts through the
  // whole parse.
  const auto decoded = statement_text_detail::decode_view(bytes, storage);
  head.encoding = decoded.encoding;
  const std::string_view text = decoded.text;
  // The SGML form's header is the lines before the first tag; the XML
  // form's is a processing instruction among the tags.
  std::size_t head_end = std::min(text.find('<'), text.size());
  if (const std::size_t pi = text.find("<?OFX"); pi != std::string_view::npos) {
    // The XML header's version is looked for no further than 200 bytes past "<?OFX".
    head_end = std::min(text.size(), pi + 200);
  }
  head.version = header_version(text.substr(0, head_end));
  Reader(text, head, each).run();
  // A file with no bank or card statement is refused, with a message that differs when investment
  // sections were seen.
  if (head.statements.empty()) {
    throw Error(head.investment_sections > 0
                    ? "the OFX file holds only investment statements, which are not read"
                    : "the OFX file holds no bank or credit-card statement");
  }
  return head;
}

// Trims first; an id of four characters or fewer is returned whole, and " 12345678 " gives "5678".
std::string account_last_four(std::string_view account_id) {
  const std::string_view t = import_detail::_trim(account_id);
  return std::string(t.size() <= 4 ? t : t.substr(t.size() - 4));
}

}  // namespace hb::ledger
