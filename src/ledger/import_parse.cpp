#include "ledger/import_parse.h"

#include <algorithm>
#include <limits>

#include "ledger/csv.h"
#include "ledger/dates.h"
#include "ledger/error.h"

namespace hb::ledger {
namespace import_detail {
namespace {

// Length in bytes of the white-space character starting at s[i], or 0. The
// set is Unicode's White_Space plus the ASCII separators 0x1C-0x1F, so text
// copied from a bank export with no-break or thin spaces trims and compares
// like text typed with plain blanks.
std::size_t space_at(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const std::size_t left = s.size() - i;
  const unsigned char c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) return 1;
  if (c == 0xC2 && left >= 2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (left >= 3) {
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
    if (c == 0xE2 && b(1) == 0x80 &&
        ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF)) {
      return 3;  // U+2000-200A, U+2028, U+2029, U+202F
    }
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
  }
  return 0;
}

// A byte-order mark pasted or exported into a cell is invisible: it is
// trimmed like white space and dropped from normalised text.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::size_t blank_at(std::string_view s, std::size_t i) {
  if (s.substr(i).starts_with(BYTE_ORDER_MARK)) return BYTE_ORDER_MARK.size();
  return space_at(s, i);
}

// Length of a white-space character or mark that ends just before s[end], or 0.
std::size_t space_before(std::string_view s, std::size_t end) {
  for (std::size_t len : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    if (end >= len && blank_at(s.substr(0, end), end - len) == len) return len;
  }
  return 0;
}

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string_view _trim(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t len = blank_at(text, start);
    if (len == 0) break;
    start += len;
  }
  std::size_t end = text.size();
  while (end > start) {
    const std::size_t len = space_before(text, end);
    if (len == 0) break;
    end -= len;
  }
  return text.substr(start, end - start);
}

bool _is_blank(std::string_view text) { return _trim(text).empty(); }

std::size_t _space_length(std::string_view text, std::size_t i) { return space_at(text, i); }

std::string _header_norm(std::string_view text) {
  std::string norm = _norm(text);
  // "Paid Out (GBP)" is the paid-out column; "Amount (GBP)" keeps its own alias.
  for (const std::string_view currency : {" (gbp)", " gbp", " (\xC2\xA3)", " \xC2\xA3"}) {
    if (norm.size() > currency.size() && norm.ends_with(currency)) {
      const std::string bare = norm.substr(0, norm.size() - currency.size());
      if (bare != "amount") return bare;
    }
  }
  return norm;
}

std::string _fold_case(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lower_ascii);
  return out;
}

std::string _norm(std::string_view text) {
  const std::string_view t = _trim(text);
  std::string out;
  out.reserve(t.size());
  bool in_space = false;
  for (std::size_t i = 0; i < t.size();) {
    if (t.substr(i).starts_with(BYTE_ORDER_MARK)) {
      i += BYTE_ORDER_MARK.size();
      continue;
    }
    if (const std::size_t len = space_at(t, i)) {
      in_space = true;
      i += len;
      continue;
    }
    if (in_space) out.push_back(' ');
    in_space = false;
    out.push_back(lower_ascii(t[i++]));
  }
  return out;
}

std::optional<Pence> _signed_pence(const ParsedRow& row, const ReadFacts& facts) {
  const bool decimal_comma = facts.decimal_comma;
  // A debit column may already hold minus amounts, a credit column plus
  // ones: the magnitude counts, never negated twice.
  if (const auto debit = parse_statement_amount(row.text(Field::debit), decimal_comma))
    return *debit > 0 ? -*debit : *debit;
  if (const auto credit = parse_statement_amount(row.text(Field::credit), decimal_comma))
    return *credit < 0 ? -*credit : *credit;
  const auto amount = parse_statement_amount(row.text(Field::amount), decimal_comma);
  if (!amount) return std::nullopt;
  std::string code(_trim(row.text(Field::type)));
  std::transform(code.begin(), code.end(), code.begin(), upper_ascii);
  const auto has = [&](const auto& codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  if (*amount > 0 && facts.credits_marked && !has(CREDIT_CODES)) return -*amount;
  if (*amount > 0 && has(DEBIT_CODES)) return -*amount;
  if (*amount < 0 && has(CREDIT_CODES)) return -*amount;
  return amount;
}

std::optional<Direction> _description_hint(std::string_view text) {
  const std::string norm = _norm(text);
  if (norm.empty()) return std::nullopt;
  const auto found = [&](const auto& hints) {
    return std::any_of(hints.begin(), hints.end(),
                       [&](std::string_view hint) { return norm.find(hint) != std::string::npos; });
  };
  if (found(MONEY_IN_HINTS)) return Direction::in;
  if (found(MONEY_OUT_HINTS)) return Direction::out;
  return std::nullopt;
}

std::optional<Direction> _row_direction_hint(const ParsedRow& row) {
  for (const Field field : {Field::memo, Field::category, Field::payee, Field::type, Field::tags}) {
    if (const auto hint = _description_hint(row.text(field))) return hint;
  }
  return std::nullopt;
}

int OrientationVotes::answer() const {
  // Too few votes to tell: the columns mean what their headers say. (Guessing
  // from which column the first and last rows use reverses every sign of an
  // ordinary statement that opens with a salary and ends with card spending.)
  if (standard < 2 && swapped < 2) return 1;
  return swapped > standard ? -1 : 1;
}

void _vote_debit_credit(const ParsedRow& row, OrientationVotes& votes) {
  const bool has_debit = !_is_blank(row.text(Field::debit));
  const bool has_credit = !_is_blank(row.text(Field::credit));
  if (has_debit == has_credit) return;
  const auto hint = _row_direction_hint(row);
  if (!hint) return;
  // Money in written in the debit column, or money out in the credit
  // column, says the columns are the other way round.
  if ((*hint == Direction::in) == has_debit) {
    ++votes.swapped;
  } else {
    ++votes.standard;
  }
}

int _detect_debit_credit_orientation(const std::vector<ParsedRow>& rows) {
  OrientationVotes votes;
  for (const ParsedRow& row : rows) _vote_debit_credit(row, votes);
  return votes.answer();
}

}  // namespace import_detail

namespace {

using import_detail::_trim;

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int to_int(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// One or two digits naming 1 to `most`.
std::optional<int> small_number(std::string_view s, int most) {
  if (s.empty() || s.size() > 2 || !all_digits(s)) return std::nullopt;
  const int v = to_int(s);
  if (v < 1 || v > most) return std::nullopt;
  return v;
}

std::optional<dates::Ymd> real_day(int year, std::optional<int> month, std::optional<int> day) {
  if (year < 1 || !month || !day) return std::nullopt;
  if (*day > dates::days_in_month(year, *month)) return std::nullopt;
  return dates::Ymd{year, *month, *day};
}

std::optional<dates::Ymd> read_form(std::string_view t, const DateFormat& form) {
  if (form.separator == '\0') {
    // Run together: four-digit year, then month and day of one or two digits
    // read from the left, a two-digit month taken when the rest still makes a day.
    if (t.size() < 6 || t.size() > 8 || !all_digits(t)) return std::nullopt;
    const int year = to_int(t.substr(0, 4));
    const std::string_view rest = t.substr(4);
    if (rest.size() >= 3) {
      const auto month = small_number(rest.substr(0, 2), 12);
      const auto day = small_number(rest.substr(2), 31);
      if (month && day) return real_day(year, month, day);
    }
    return real_day(year, small_number(rest.substr(0, 1), 12), small_number(rest.substr(1), 31));
  }
  const std::size_t first = t.find(form.separator);
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = t.find(form.separator, first + 1);
  if (second == std::string_view::npos || t.find(form.separator, second + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view a = t.substr(0, first);
  const std::string_view b = t.substr(first + 1, second - first - 1);
  const std::string_view c = t.substr(second + 1);
  const std::string_view year_text = form.order == DateFormat::Order::ymd ? a : c;
  const std::string_view day_text = form.order == DateFormat::Order::ymd ? c : a;
  if (year_text.size() != static_cast<std::size_t>(form.year_digits) || !all_digits(year_text)) {
    return std::nullopt;
  }
  int year = to_int(year_text);
  if (form.year_digits == 2) year += year >= 69 ? 1900 : 2000;
  return real_day(year, small_number(b, 12), small_number(day_text, 31));
}

}  // namespace

std::string_view field_name(Field field) {
  static constexpr std::array<std::string_view, FIELD_COUNT> names{
      "date", "amount", "debit", "credit", "memo", "payee", "category", "type", "tags", "fee"};
  return names[static_cast<std::size_t>(field)];
}

HeaderMapping map_headers(std::span<const std::string> headers) {
  HeaderMapping mapping;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const std::string norm = import_detail::_header_norm(headers[i]);
    if (norm.empty()) continue;
    for (const FieldAliases& aliases : HEADER_ALIASES) {
      if (mapping.contains(aliases.field)) continue;
      if (std::find(aliases.headers.begin(), aliases.headers.end(), norm) != aliases.headers.end()) {
        mapping.emplace(aliases.field, i);
        break;
      }
    }
  }
  return mapping;
}

std::optional<std::string> parse_date(std::string_view text) {
  const std::string_view t = _trim(text);
  if (t.empty()) return std::nullopt;
  for (const DateFormat& form : DATE_FORMATS) {
    if (const auto day = read_form(t, form)) return dates::format_iso(*day);
  }
  return std::nullopt;
}

std::optional<Pence> parse_amount(std::string_view text) {
  const std::string_view t = _trim(text);
  if (t.empty()) return std::nullopt;
  Pence value = 0;
  try {
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
      value = str_to_pence(t.substr(1, t.size() - 2));
      if (value > 0) value = -value;  // brackets mean money out, whatever the sign inside
    } else {
      value = str_to_pence(t);
    }
  } catch (const Error&) {
    return std::nullopt;
  }
  // The one value whose sign cannot be turned; no statement holds it.
  if (value == std::numeric_limits<Pence>::min()) return std::nullopt;
  return value;
}

namespace {

using csv::Record;

bool is_blank_record(const Record& record) {
  return std::all_of(record.begin(), record.end(),
                     [](const std::string& c) { return import_detail::_is_blank(c); });
}

// A header worth taking: a date and an amount, or a paid-out/paid-in pair.
bool usable(const HeaderMapping& m) {
  return m.contains(Field::date) &&
         (m.contains(Field::amount) || (m.contains(Field::debit) && m.contains(Field::credit)));
}

// The first records of the text read with one delimiter, each with the
// line it starts on. A record the reader refuses ends the look: the real
// read reports it if the file is read this way.
struct Probe {
  std::vector<Record> records;
  std::vector<std::size_t> lines;
};

Probe probe(const csv::Reader& start, char delimiter) {
  Probe p;
  csv::Reader reader = start.restarted(delimiter);
  Record record;
  try {
    while (p.records.size() < HEADER_SEARCH_RECORDS && reader.next(record)) {
      p.records.push_back(record);
      p.lines.push_back(reader.line());
    }
  } catch (const Error&) {
  }
  return p;
}

struct Layout {
  enum class Kind { header, inferred, blocks } kind = Kind::header;
  char delimiter = ',';
  std::size_t header_index = 0;  // records before the first data record, header included
  std::size_t header_line = 1;
  HeaderMapping mapping;
  // The bank's running balance after each row, when the header names one.
  std::optional<std::size_t> balance_column = std::nullopt;
};

// The column headed as the account's running balance. An "available"
// balance counts pending items and overdraft, so it is never taken.
std::optional<std::size_t> balance_column(const csv::Record& header) {
  for (std::size_t c = 0; c < header.size(); ++c) {
    const std::string norm = import_detail::_header_norm(header[c]);
    if (norm == "balance" || norm == "running balance" || norm == "account balance") return c;
  }
  return std::nullopt;
}

// "Date: 01/03/2026" and "Amount: -4.50" lines among the first ones.
bool looks_like_blocks(std::string_view text) {
  bool date = false, amount = false;
  std::size_t lines = 0, pos = 0;
  while (pos < text.size() && lines < 2 * HEADER_SEARCH_RECORDS) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (import_detail::_is_blank(line)) continue;
    ++lines;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = import_detail::_norm(line.substr(0, colon));
    date = date || key == "date";
    amount = amount || key == "amount";
  }
  return date && amount;
}

Layout find_layout(const csv::Reader& start) {
  const Probe comma = probe(start, ',');
  Layout layout;
  if (comma.records.empty()) return layout;
  // The rules for a header on the first line come first.
  if (usable(map_statement_headers(comma.records[0]))) {
    layout.header_index = 1;
    layout.mapping = map_statement_headers(comma.records[0]);
    layout.balance_column = balance_column(comma.records[0]);
    return layout;
  }
  std::vector<std::pair<char, Probe>> probes;
  probes.emplace_back(',', comma);
  probes.emplace_back(';', probe(start, ';'));
  probes.emplace_back('\t', probe(start, '\t'));
  for (const auto& [delimiter, p] : probes) {
    for (std::size_t i = 0; i < p.records.size(); ++i) {
      HeaderMapping m = map_statement_headers(p.records[i]);
      if (!usable(m)) continue;
      return {Layout::Kind::header, delimiter, i + 1, p.lines[i], std::move(m), balance_column(p.records[i])};
    }
  }
  if (looks_like_blocks(start.text())) {
    return {Layout::Kind::blocks, ',', 0, 0, {{Field::date, 0}, {Field::memo, 1}, {Field::amount, 2}}};
  }
  for (const auto& [delimiter, p] : probes) {
    HeaderMapping m = import_detail::_infer_columns(p.records);
    if (!m.empty()) return {Layout::Kind::inferred, delimiter, 0, 0, std::move(m)};
  }
  // Nothing better: the first record is the header, whatever it maps.
  layout.header_index = 1;
  layout.mapping = map_headers(comma.records[0]);
  return layout;
}

// What the amount columns of a whole statement show, read before any row is
// taken, because each row's sign depends on it.
struct Survey {
  // Written with a decimal comma throughout: some amount reads only that way
  // ("-1,50") and none reads only with a decimal point ("3.20", "1,234"). A
  // file that mixes the two is read with the point, and its comma amounts
  // are refused row by row.
  bool decimal_comma = false;
  // Unsigned amounts beside a column that marks money in with "CR" and
  // leaves money out blank (a card export's way).
  std::optional<std::size_t> credit_marks;
};

Survey survey(const csv::Reader& start, const Layout& layout) {
  const HeaderMapping& m = layout.mapping;
  std::vector<std::size_t> columns;
  for (const Field f : {Field::amount, Field::debit, Field::credit, Field::fee}) {
    if (const auto it = m.find(f); it != m.end()) columns.push_back(it->second);
  }
  const bool single = m.contains(Field::amount) && !(m.contains(Field::debit) && m.contains(Field::credit));
  // Per column: cells reading "CR", and other non-blank cells. The mapped
  // type column is the candidate; with none, any column no field uses.
  struct Marks {
    std::size_t credits = 0, others = 0;
  };
  std::vector<Marks> marks;
  const auto type = m.find(Field::type);
  const auto candidate = [&](std::size_t c) {
    if (type != m.end()) return c == type->second;
    return std::none_of(m.begin(), m.end(), [&](const auto& f) { return f.second == c; });
  };
  csv::Reader reader = start.restarted(layout.delimiter);
  Record record;
  std::size_t n = 0, rows = 0;
  bool comma = false, point = false, minus = false;
  while (reader.next(record)) {
    if (++n <= layout.header_index || is_blank_record(record)) continue;
    ++rows;
    for (const std::size_t c : columns) {
      if (c >= record.size()) continue;
      const int vote = decimal_comma_vote(record[c]);
      point = point || vote < 0;
      comma = comma || vote > 0;
    }
    if (single && m.at(Field::amount) < record.size()) {
      const std::string& cell = record[m.at(Field::amount)];
      const auto value = parse_statement_amount(cell);
      minus = minus || (value ? *value < 0 : parse_statement_amount(cell, true).value_or(0) < 0);
    }
    if (!single) continue;
    if (marks.size() < record.size()) marks.resize(record.size());
    for (std::size_t c = 0; c < record.size(); ++c) {
      if (!candidate(c) || import_detail::_is_blank(record[c])) continue;
      if (import_detail::_norm(record[c]) == "cr") {
        ++marks[c].credits;
      } else {
        ++marks[c].others;
      }
    }
  }
  Survey result;
  result.decimal_comma = comma && !point;
  for (std::size_t c = 0; c < marks.size() && !minus; ++c) {
    if (marks[c].credits > 0 && marks[c].others == 0 && marks[c].credits < rows) {
      result.credit_marks = c;
      break;
    }
  }
  return result;
}

// The balance after the statement's last transaction: the running balance
// of the latest-dated row. Among rows of that day, the last one the file
// lists when it runs oldest first, else the first. A latest row whose
// balance cannot be read gives no balance rather than an older one.
class ClosingBalance {
 public:
  void see(const std::string& date, std::optional<Pence> balance) {
    if (first_date_.empty()) first_date_ = date;
    last_date_ = date;
    if (date > date_) {
      date_ = date;
      first_on_date_ = balance;
      last_on_date_ = balance;
    } else if (date == date_) {
      last_on_date_ = balance;
    }
  }
  [[nodiscard]] std::optional<Pence> balance() const {
    if (date_.empty()) return std::nullopt;
    return first_date_ <= last_date_ ? last_on_date_ : first_on_date_;
  }
  [[nodiscard]] const std::string& date() const { return date_; }

 private:
  std::string first_date_, last_date_, date_;
  std::optional<Pence> first_on_date_, last_on_date_;
};

const std::array<std::string_view, 8> BALANCE_LINES{
    "opening balance", "closing balance", "balance brought forward", "balance carried forward",
    "brought forward", "carried forward", "start balance",           "end balance"};

// One transaction from `cells` (one per mapped field), or nothing when the
// row is a pending one or a balance line, which `facts` counts.
std::optional<ParsedRow> build_row(ParsedRow row, ReadFacts& facts) {
  // A spreadsheet's apostrophe that marks a cell as text is not part of it.
  for (auto& cell : row.cells) {
    if (!cell) continue;
    const std::string_view t = _trim(*cell);
    if (t.size() >= 2 && t.front() == '\'') *cell = std::string(t.substr(1));
  }
  row.date = parse_statement_date(row.text(Field::date));
  if (!row.date && import_detail::_norm(row.text(Field::date)) == "pending") {
    ++facts.pending_rows;
    return std::nullopt;
  }
  row.pence = import_detail::_signed_pence(row, facts);
  if (row.pence) {
    if (const auto fee = parse_statement_amount(row.text(Field::fee), facts.decimal_comma);
        fee && *fee != 0) {
      // The fee left the account too, on top of the amount.
      const Pence f = *fee < 0 ? -*fee : *fee;
      if (*row.pence >= std::numeric_limits<Pence>::min() + f) row.pence = *row.pence - f;
    }
  }
  if (!row.pence) {
    for (const Field f : {Field::debit, Field::credit, Field::amount}) {
      if (statement_amount_too_large(row.text(f), facts.decimal_comma)) row.amount_too_large = true;
    }
  }
  if (!row.pence || *row.pence == 0) {
    for (const Field f : {Field::memo, Field::payee, Field::type}) {
      const std::string norm = import_detail::_norm(row.text(f));
      if (std::find(BALANCE_LINES.begin(), BALANCE_LINES.end(), norm) != BALANCE_LINES.end()) {
        ++facts.balance_rows;
        return std::nullopt;
      }
    }
  }
  const std::string_view payee = row.text(Field::payee);
  row.payee_name = std::string(_trim(!payee.empty() ? payee : row.text(Field::memo)));
  return row;
}

// A text export of "Date:", "Description:", "Amount:" and "Balance:" lines,
// one block per transaction; a block starts at its "Date:" line.
template <typename Take>
void read_blocks(std::string_view text, ReadFacts& facts, const Take& take) {
  std::optional<ParsedRow> block;
  const auto flush = [&] {
    if (!block) return;
    for (const Field f : {Field::date, Field::memo, Field::amount}) {
      auto& cell = block->cells[static_cast<std::size_t>(f)];
      if (!cell) cell = std::string();
    }
    take(build_row(std::move(*block), facts));
    block.reset();
  };
  std::size_t pos = 0;
  std::int64_t line = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view content = text.substr(pos, end - pos);
    ++line;
    pos = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);
    if (content.size() > csv::MAX_FIELD_BYTES) {
      throw Error("line " + std::to_string(line) + ": longer than " + std::to_string(csv::MAX_FIELD_BYTES) +
                  " bytes");
    }
    const std::size_t colon = content.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = import_detail::_norm(content.substr(0, colon));
    const std::string value(_trim(content.substr(colon + 1)));
    Field field;
    if (key == "date") {
      flush();
      block.emplace();
      block->n = line;
      field = Field::date;
    } else if (key == "description" || key == "details" || key == "narrative" || key == "memo") {
      field = Field::memo;
    } else if (key == "amount") {
      field = Field::amount;
    } else {
      continue;  // the balance, and anything else, is not part of the transaction
    }
    if (block) block->cells[static_cast<std::size_t>(field)] = value;
  }
  flush();
}

}  // namespace

std::string csv_header_key(std::string_view raw) {
  std::string storage;
  const auto decoded = statement_text_detail::decode_view(raw, storage);
  const csv::Reader start(decoded.text);
  const Layout layout = find_layout(start);
  if (layout.kind != Layout::Kind::header) return {};
  csv::Reader reader = start.restarted(layout.delimiter);
  Record record;
  for (std::size_t n = 1; reader.next(record); ++n) {
    if (n < layout.header_index) continue;
    std::string key = "header:";
    for (std::size_t c = 0; c < record.size(); ++c)
      key += (c ? "," : "") + import_detail::_header_norm(record[c]);
    // Column titles only, never the lines above them (which may carry an
    // account number); bounded, as a long header names the bank well before its end.
    return key.substr(0, 200);
  }
  return {};
}

ParsedStatement read_rows(std::string_view text, bool flip_signs) {
  return read_rows(text, ReadOptions{.flip_signs = flip_signs});
}

StreamedStatement import_detail::_read_csv_rows_each(std::string_view raw, const ReadOptions& options,
                                                     const std::function<void(ParsedRow&)>& each) {
  StreamedStatement result;
  std::string storage;
  const auto decoded = statement_text_detail::decode_view(raw, storage);
  result.facts.encoding = decoded.encoding;
  const csv::Reader start(decoded.text);  // checks the whole text once

  Layout layout = find_layout(start);
  if (layout.kind != Layout::Kind::blocks) {
    const Survey found = survey(start, layout);
    result.facts.decimal_comma = found.decimal_comma;
    if (found.credit_marks) {
      layout.mapping.emplace(Field::type, *found.credit_marks);
      result.facts.credits_marked = true;
    }
  }
  const bool pair = layout.mapping.contains(Field::debit) && layout.mapping.contains(Field::credit);
  const bool card = options.is_card && !pair && layout.mapping.contains(Field::amount);
  import_detail::OrientationVotes pair_votes;
  import_detail::OrientationVotes card_votes;
  std::size_t count = 0, debit_rows = 0, credit_rows = 0;
  ClosingBalance closing;
  const auto take = [&](std::optional<ParsedRow> row) {
    if (!row) return;
    if (count++ >= MAX_STATEMENT_ROWS) {
      throw Error("the statement has more than " + std::to_string(MAX_STATEMENT_ROWS) +
                  " rows — split it into smaller files");
    }
    if (pair && !import_detail::_is_blank(row->text(Field::debit))) ++debit_rows;
    if (pair && !import_detail::_is_blank(row->text(Field::credit))) ++credit_rows;
    if (pair) import_detail::_vote_debit_credit(*row, pair_votes);
    if (card) import_detail::_vote_card(*row, card_votes);
    each(*row);
  };

  if (layout.kind == Layout::Kind::blocks) {
    result.mapping = layout.mapping;
    result.facts.blocks = true;
    read_blocks(start.text(), result.facts, take);
  } else {
    result.mapping = layout.mapping;
    result.facts.delimiter = layout.delimiter;
    result.facts.no_header = layout.kind == Layout::Kind::inferred;
    if (layout.kind == Layout::Kind::header) {
      result.facts.lines_skipped = static_cast<std::int64_t>(layout.header_line) - 1;
    }
    csv::Reader reader = start.restarted(layout.delimiter);
    Record record;
    std::int64_t n = 0;
    while (reader.next(record)) {
      ++n;
      if (static_cast<std::size_t>(n) <= layout.header_index) continue;
      if (is_blank_record(record)) continue;
      ParsedRow row;
      row.n = n;
      for (const auto& [field, index] : result.mapping) {
        row.cells[static_cast<std::size_t>(field)] = index < record.size() ? record[index] : std::string();
      }
      std::optional<ParsedRow> built = build_row(std::move(row), result.facts);
      if (built && built->date && layout.balance_column && *layout.balance_column < record.size()) {
        closing.see(*built->date,
                    parse_statement_amount(record[*layout.balance_column], result.facts.decimal_comma));
      }
      take(std::move(built));
    }
  }

  if (pair && options.is_card && result.facts.no_header) {
    // No header names the columns, and a card statement's words rarely show
    // a direction beyond its payment line: that line decides, and without
    // one the column most rows use is the purchases, money out.
    const bool swapped = pair_votes.swapped != pair_votes.standard ? pair_votes.swapped > pair_votes.standard
                                                                   : credit_rows > debit_rows;
    if (swapped) {
      result.sign = -result.sign;
      result.facts.card_columns_swapped = true;
    }
  } else if (pair && count >= 2 && pair_votes.answer() == -1) {
    result.sign = -result.sign;
    result.facts.columns_swapped = true;
  }
  if (card && card_votes.answer() == -1) {
    result.sign = -result.sign;
    result.facts.card_charges_positive = true;
  }
  // The user's own flip comes on top of the automatic one.
  if (options.flip_signs) result.sign = -result.sign;
  if (const auto balance = closing.balance()) {
    // A card statement that writes charges plus writes what is owed plus too;
    // the user's flip says the same of the whole file.
    const bool turned = result.facts.card_charges_positive || options.flip_signs;
    result.facts.bank_balance = turned ? -*balance : *balance;
    result.facts.bank_balance_date = closing.date();
  }
  return result;
}

ParsedStatement read_rows(std::string_view raw, const ReadOptions& options) {
  ParsedStatement result;
  StreamedStatement head =
      read_rows_each(raw, options, [&](ParsedRow& row) { result.rows.push_back(std::move(row)); });
  result.mapping = std::move(head.mapping);
  result.facts = head.facts;
  if (head.sign == -1) {
    for (ParsedRow& row : result.rows) {
      if (row.pence) row.pence = -*row.pence;
    }
  }
  return result;
}

}  // namespace hb::ledger
