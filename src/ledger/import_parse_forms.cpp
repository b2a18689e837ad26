// The forms of bank exports that the plain reading rules leave unread: month
// names and times in dates, CR/DR and spaced signs in amounts, headers the
// alias lists miss, files with no header at all, and what to tell the user.
#include <algorithm>
#include <array>
#include <cstdint>

#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/import_parse.h"

namespace hb::ledger {
namespace {

using import_detail::_norm;
using import_detail::_trim;

// Bytes '0' to '9' only; no locale is consulted.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Lower-cases ASCII letters only, so bytes of UTF-8 sequences pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// An empty token is not all digits, so callers that test an empty split get false rather than a
// zero value.
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

// No sign and no overflow check. Every caller in this file passes at most four digits, so the int
// stays small.
int to_int(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// The text without one spreadsheet apostrophe that marks a cell as text.
std::string_view drop_apostrophe(std::string_view t) {
  // A lone apostrophe is left as it is. What follows the apostrophe is trimmed again, so "' 12.50"
  // becomes "12.50".
  if (t.size() >= 2 && t.front() == '\'') return _trim(t.substr(1));
  return t;
}

// 1..12 for a month's name or three-letter abbreviation ("Sept" too).
int month_number(std::string_view token) {
  static constexpr std::array<std::string_view, 12> names{"january",   "february", "march",    "april",
                                                          "may",       "june",     "july",     "august",
                                                          "september", "october",  "november", "december"};
  // Three letters is the shortest abbreviation and "september" the longest name, so any other
  // length fails without a search.
  if (token.size() < 3 || token.size() > 9) return 0;
  std::string t;
  for (const char c : token) t.push_back(lower(c));
  for (std::size_t m = 0; m < names.size(); ++m) {
    // The first three letters of each name give the abbreviation; "may" is both. Of the
    // four-letter forms, only "sept" is accepted, so "Marc" or "Octo" read as no month.
    if (t == names[m] || t == names[m].substr(0, 3) || (m == 8 && t == "sept"))
      return static_cast<int>(m) + 1;
  }
  return 0;
}

// A day of one or two digits, an English ordinal ending allowed ("2nd").
int day_number(std::string_view token) {
  // An ordinal ending is removed only when something is left in front of it. "2nd" becomes "2",
  // and "st" alone stays and fails the digit test.
  if (token.size() > 2) {
    std::string end{lower(token[token.size() - 2]), lower(token.back())};
    if (end == "st" || end == "nd" || end == "rd" || end == "th") token.remove_suffix(2);
  }
  if (token.empty() || token.size() > 2 || !all_digits(token)) return 0;
  const int d = to_int(token);
  // Only 1..31 is checked here; month_name_date rejects a day the month lacks.
  return d >= 1 && d <= 31 ? d : 0;
}

int year_number(std::string_view token) {
  if (!all_digits(token)) return 0;
  if (token.size() == 4) return to_int(token);
  if (token.size() == 2) {
    const int y = to_int(token);
    // Same pivot as DateFormat's two-digit years: "68" gives 2068 and "69" gives 1969. Any other
    // length returns 0, which month_name_date refuses as year < 1.
    return y + (y >= 69 ? 1900 : 2000);
  }
  return 0;
}

// "02 Mar 2026", "2 March 2026", "12-Mar-2026", "10 Mar 26", "Mar 2, 2019".
std::optional<std::string> month_name_date(std::string_view t) {
  std::array<std::string_view, 3> tokens;
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < t.size()) {
    // Runs of separators count as one break. For example, "Mar 2, 2019" splits into "Mar", "2" and
    // "2019".
    const auto separator = [&](char c) { return c == ' ' || c == '-' || c == '/' || c == '.' || c == ','; };
    while (i < t.size() && separator(t[i])) ++i;
    if (i >= t.size()) break;
    std::size_t end = i;
    while (end < t.size() && !separator(t[end])) ++end;
    // A fourth token stops the scan at once, so a long cell is never split further.
    if (count == tokens.size()) return std::nullopt;
    tokens[count++] = t.substr(i, end - i);
    i = end;
  }
  if (count != 3) return std::nullopt;
  int day = 0, month = 0;
  // Day-month-year is tried before month-day-year. The year is always the last token, so "2026 Mar
  // 02" is not read.
  if ((month = month_number(tokens[1])) != 0) {
    day = day_number(tokens[0]);
  } else if ((month = month_number(tokens[0])) != 0) {
    day = day_number(tokens[1]);
  }
  const int year = year_number(tokens[2]);
  // For example, "31 Feb 2026" passes day_number but fails here, because February has fewer days.
  if (month == 0 || day == 0 || year < 1 || day > dates::days_in_month(year, month)) return std::nullopt;
  return dates::format_iso({year, month, day});
}

// A time of day with an optional zone: "09:12", "09:12:40", "12:34:56.789",
// then "Z", "+0000", "+00:00", "UTC", "GMT" or "BST", spaces allowed before it.
bool is_time_of_day(std::string_view t) {
  std::size_t i = 0;
  const auto two = [&](int most) {
    // The cursor moves past the two digits even when the value is too big. That does no harm,
    // because a false result ends the parse.
    if (i + 2 > t.size() || !is_digit(t[i]) || !is_digit(t[i + 1])) return false;
    const bool ok = to_int(t.substr(i, 2)) <= most;
    i += 2;
    return ok;
  };
  std::size_t hour_digits = 0;
  while (i < t.size() && is_digit(t[i]) && hour_digits < 2) ++i, ++hour_digits;
  // The hour is one or two digits, 0..23. The minutes must be exactly two digits, so "9:5" is
  // refused.
  if (hour_digits == 0 || to_int(t.substr(0, hour_digits)) > 23) return false;
  if (i >= t.size() || t[i++] != ':' || !two(59)) return false;
  if (i < t.size() && t[i] == ':') {
    ++i;
    // Seconds may reach 60, a leap second.
    if (!two(60)) return false;
    if (i < t.size() && t[i] == '.') {
      ++i;
      const std::size_t start = i;
      while (i < t.size() && is_digit(t[i])) ++i;
      // A point must be followed by at least one digit of fraction.
      if (i == start) return false;
    }
  }
  std::string_view zone = _trim(t.substr(i));
  if (zone.empty() || zone == "Z" || zone == "UTC" || zone == "GMT" || zone == "BST") return true;
  if (zone.front() != '+' && zone.front() != '-') return false;
  zone.remove_prefix(1);
  // In a numeric offset, "+01:00" or "+0100", only the digits are checked, not the hour and minute
  // ranges.
  if (zone.size() == 5 && zone[2] == ':') return all_digits(zone.substr(0, 2)) && all_digits(zone.substr(3));
  return zone.size() == 4 && all_digits(zone);
}

std::optional<std::string> date_alone(std::string_view t) {
  // The fixed DATE_FORMATS are tried before month names.
  if (auto d = parse_date(t)) return d;
  return month_name_date(t);
}

// "2 identical lines, both new." and the like.
std::string identical_note(const ReadFacts& f) {
  const std::int64_t lines = f.identical_lines;
  // Lines already in the ledger are the identical lines less the new ones.
  const std::int64_t known = lines - f.identical_new;
  std::string note = std::to_string(lines) + " identical lines";
  if (f.identical_sets > 1) {
    note =
        std::to_string(lines) + " lines in " + std::to_string(f.identical_sets) + " sets of identical lines";
  }
  note += ", ";
  // For example, lines=3 and new=1 give "3 identical lines, 1 new, 2 already in the ledger."; with
  // two sets and none known it reads "5 lines in 2 sets of identical lines, all new."
  const char* every = lines == 2 ? "both" : "all";
  if (known == 0) return note + every + " new.";
  if (f.identical_new == 0) return note + every + " already in the ledger.";
  return note + std::to_string(f.identical_new) + " new, " + std::to_string(known) +
         " already in the ledger.";
}

}  // namespace

std::optional<std::string> parse_statement_date(std::string_view text) {
  // The untouched text gets parse_date first, so a cell the plain rules read never takes the
  // slower paths below.
  if (auto d = parse_date(text)) return d;
  std::string_view t = drop_apostrophe(_trim(text));
  // No real date, with its time and zone, is longer; a long cell is never
  // scanned split by split.
  if (t.empty() || t.size() > 48) return std::nullopt;
  if (auto d = date_alone(t)) return d;
  // A date followed by a time: split at a space or a "T" whose left side is
  // a date and whose right side is a time of day.
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    // Only an upper-case 'T' splits, as in ISO text ("2026-03-01T09:12:40Z"); the lower-case t of
    // "Oct" never does.
    if (t[i] != ' ' && t[i] != 'T') continue;
    if (!is_time_of_day(_trim(t.substr(i + 1)))) continue;
    if (auto d = date_alone(_trim(t.substr(0, i)))) return d;
  }
  return std::nullopt;
}

namespace {

// The amount text with the roles of point and comma exchanged, so the one
// money parser reads a decimal-comma amount ("1.234,56" becomes "1,234.56").
std::string swap_point_and_comma(std::string_view t) {
  // For example, "1.234,56" becomes "1,234.56" and "-1,50" becomes "-1.50".
  std::string out(t);
  for (char& c : out) {
    if (c == '.') {
      c = ',';
    } else if (c == ',') {
      c = '.';
    }
  }
  return out;
}

// parse_amount, telling apart a value beyond the limit from one unreadable.
std::optional<Pence> read_amount(std::string_view text, bool& too_large) {
  // The flag is only ever set, never cleared, so callers start it false and may pass it through
  // two calls.
  const std::string_view t = _trim(text);
  if (t.empty()) return std::nullopt;
  try {
    (void)str_to_pence(t.size() >= 2 && t.front() == '(' && t.back() == ')' ? t.substr(1, t.size() - 2) : t);
  } catch (const Error& e) {
    // The limit is told apart from other refusals only by the error message's opening words.
    if (std::string_view(e.what()).starts_with("amount too large")) too_large = true;
    return std::nullopt;
  }
  return parse_amount(t);
}

std::optional<Pence> statement_amount(std::string_view text, bool& too_large) {
  // Text the plain rules already read skips the statement forms, so a trailing marker is never
  // looked for there.
  if (auto p = read_amount(text, too_large)) return p;
  std::string_view t = drop_apostrophe(_trim(text));
  // Past 64 characters no amount is attempted, which bounds the work on a long cell.
  if (t.empty() || t.size() > 64) return std::nullopt;
  int sign = 0;
  if (t.size() > 2) {
    const std::string end{lower(t[t.size() - 2]), lower(t.back())};
    const char before = t[t.size() - 3];
    // The character before the marker must be a digit, a space or ')', so "12.50CR" and "(3.00)
    // DR" qualify but a word merely ending in "cr" does not.
    if ((end == "cr" || end == "dr") && (is_digit(before) || before == ' ' || before == ')')) {
      sign = end == "cr" ? 1 : -1;
      t = _trim(t.substr(0, t.size() - 2));
    }
  }
  // Spaces after a leading sign and beside the pound sign go; spaces between
  // digits stay, so "1 234.56" remains unreadable.
  std::string joined;
  // Example: "+ £1,100.00" loses the space after "+" and becomes "+£1,100.00". A space followed by
  // another space is also dropped, so a run shrinks to its last blank.
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == ' ') {
      const bool after_sign =
          !joined.empty() && (joined == "+" || joined == "-" || joined.ends_with("\xC2\xA3"));
      const bool before_pound =
          t.substr(i + 1).starts_with("\xC2\xA3") || (i + 1 < t.size() && t[i + 1] == ' ');
      if (after_sign || before_pound) continue;
    }
    joined.push_back(t[i]);
  }
  const auto value = read_amount(joined, too_large);
  if (!value) return std::nullopt;
  if (sign == 0) return value;
  // A CR/DR marker overrides any written sign: "-12.50 CR" gives +1250.
  const Pence magnitude = *value < 0 ? -*value : *value;
  return sign > 0 ? magnitude : -magnitude;
}

}  // namespace

std::optional<Pence> parse_statement_amount(std::string_view text, bool decimal_comma) {
  bool too_large = false;
  // The swap happens before every other step, so CR/DR and spacing rules see the point-decimal
  // form.
  if (decimal_comma) return statement_amount(swap_point_and_comma(text), too_large);
  return statement_amount(text, too_large);
}

bool statement_amount_too_large(std::string_view text, bool decimal_comma) {
  bool too_large = false;
  (void)statement_amount(decimal_comma ? swap_point_and_comma(text) : std::string(text), too_large);
  return too_large;
}

int decimal_comma_vote(std::string_view text) {
  if (_trim(text).empty()) return 0;
  const bool as_point = parse_statement_amount(text, false).has_value();
  const bool as_comma = parse_statement_amount(text, true).has_value();
  // A cell both readings accept (for example "12") or neither accepts casts no vote, so only cells
  // that tell the two conventions apart decide.
  if (as_point == as_comma) return 0;
  return as_comma ? 1 : -1;
}

HeaderMapping map_statement_headers(std::span<const std::string> headers) {
  std::vector<std::string> usable(headers.begin(), headers.end());
  // Holder columns are blanked rather than removed, so column indices still match the record's
  // cells.
  for (std::string& h : usable) {
    const std::string norm = import_detail::_header_norm(h);
    if (std::find(HOLDER_COLUMNS.begin(), HOLDER_COLUMNS.end(), norm) != HOLDER_COLUMNS.end()) h.clear();
  }
  HeaderMapping mapping = map_headers(usable);
  for (std::size_t i = 0; i < usable.size(); ++i) {
    const std::string norm = import_detail::_header_norm(usable[i]);
    // Blanked holder columns normalise to nothing here and are skipped.
    if (norm.empty()) continue;
    const bool used =
        std::any_of(mapping.begin(), mapping.end(), [&](const auto& m) { return m.second == i; });
    if (used) continue;
    for (const FieldAliases& aliases : EXTRA_HEADER_ALIASES) {
      // An extra alias never replaces a column map_headers chose, and for each field the leftmost
      // matching column wins.
      if (mapping.contains(aliases.field)) continue;
      if (std::find(aliases.headers.begin(), aliases.headers.end(), norm) != aliases.headers.end()) {
        mapping.emplace(aliases.field, i);
        // One column supplies at most one extra field.
        break;
      }
    }
  }
  return mapping;
}

std::string read_note(const ReadFacts& f) {
  std::vector<std::string> parts;
  if (!f.source.empty()) parts.push_back(f.source);
  // Windows-1252 has its own wording; any other non-UTF-8 encoding is named through encoding_name.
  if (f.encoding == TextEncoding::windows1252) {
    parts.emplace_back("Not UTF-8: read as Windows-1252 text.");
  } else if (f.encoding != TextEncoding::utf8) {
    parts.emplace_back("Read as " + std::string(encoding_name(f.encoding)) + " text.");
  }
  if (f.delimiter == ';') parts.emplace_back("Semicolon-separated.");
  if (f.decimal_comma) parts.emplace_back("Amounts written with a decimal comma: 1,50 read as 1.50.");
  if (f.delimiter == '\t') parts.emplace_back("Tab-separated.");
  if (f.lines_skipped > 0) {
    parts.emplace_back("Skipped " + std::to_string(f.lines_skipped) + " line(s) above the header row.");
  }
  if (f.no_header) parts.emplace_back("No header row: columns taken from their contents.");
  if (f.blocks) parts.emplace_back("Read as blocks of Date, Description and Amount lines.");
  if (f.columns_swapped) {
    parts.emplace_back("Paid in and paid out read the other way round, as the rows' descriptions show.");
  }
  if (f.credits_marked)
    parts.emplace_back("Amounts without a sign: rows marked CR read as money in, the rest as money out.");
  if (f.card_columns_swapped) {
    parts.emplace_back(
        "Card statement without a header: purchases read as money out and payments as money in.");
  }
  if (f.card_charges_positive) {
    parts.emplace_back(
        "Card statement with charges as plus amounts: signs turned, as its payment and refund rows show.");
  }
  if (f.pending_rows > 0) parts.emplace_back(std::to_string(f.pending_rows) + " pending row(s) left out.");
  if (f.balance_rows > 0) {
    parts.emplace_back(std::to_string(f.balance_rows) + " opening/closing balance line(s) left out.");
  }
  if (f.identical_lines > 0) parts.push_back(identical_note(f));
  std::string note;
  // Sentences are joined by single spaces in this fixed order, so facts at their defaults with no
  // source give "".
  for (const std::string& p : parts) note += (note.empty() ? "" : " ") + p;
  return note;
}

namespace import_detail {

void _vote_card(const ParsedRow& row, OrientationVotes& votes) {
  // Rows with no amount, or a zero one, cast no vote, and neither do rows whose words suggest no
  // direction.
  if (!row.pence || *row.pence == 0) return;
  const auto hint = _row_direction_hint(row);
  if (!hint) return;
  // A payment received or a refund written as minus: the file is signed the
  // card issuer's way.
  if ((*hint == Direction::in) == (*row.pence > 0)) {
    ++votes.standard;
  } else {
    ++votes.swapped;
  }
}

int _detect_card_orientation(const std::vector<ParsedRow>& rows) {
  OrientationVotes votes;
  // The votes use pence as the columns gave them, before any sign is turned.
  for (const ParsedRow& row : rows) _vote_card(row, votes);
  return votes.answer();
}

HeaderMapping _infer_columns(const std::vector<std::vector<std::string>>& records) {
  std::vector<const std::vector<std::string>*> rows;
  for (const auto& r : records) {
    // Blank records are dropped, so they count neither towards the row total nor towards the first
    // row.
    if (std::any_of(r.begin(), r.end(), [](const std::string& c) { return !_is_blank(c); }))
      rows.push_back(&r);
  }
  if (rows.empty()) return {};
  std::size_t width = 0;
  for (const auto* r : rows) width = std::max(width, r->size());
  struct Column {
    std::size_t filled = 0, dates = 0, amounts = 0, codes = 0, text_bytes = 0;
    bool first_date = false, first_amount = false;
  };
  std::vector<Column> cols(width);
  for (std::size_t ri = 0; ri < rows.size(); ++ri) {
    for (std::size_t c = 0; c < rows[ri]->size(); ++c) {
      const std::string_view cell = _trim((*rows[ri])[c]);
      if (cell.empty()) continue;
      Column& col = cols[c];
      ++col.filled;
      const bool date = parse_statement_date(cell).has_value();
      // A cell that reads as a date never counts as an amount, so "20260331" marks a date column
      // only. Amounts are tried with both decimal conventions.
      const bool amount = !date && (parse_statement_amount(cell).has_value() ||
                                    parse_statement_amount(cell, true).has_value());
      const std::string code = _norm(cell);
      if (date) ++col.dates;
      if (amount) ++col.amounts;
      if (code == "cr" || code == "dr") ++col.codes;
      // Only cells that are neither date nor amount add text bytes, so a memo is chosen by its
      // words.
      if (!date && !amount) col.text_bytes += cell.size();
      // The first and second flags come from the first non-blank record, which must itself look
      // like a transaction.
      if (ri == 0) {
        col.first_date = date;
        col.first_amount = amount;
      }
    }
  }
  const std::size_t n = rows.size();
  HeaderMapping mapping;
  // The date: the leftmost column whose cells all read as dates.
  for (std::size_t c = 0; c < width; ++c) {
    // The column must be filled in at least half the rows. With five rows, three filled date cells
    // are enough; two are not.
    if (cols[c].first_date && cols[c].dates == cols[c].filled && cols[c].filled * 2 >= n) {
      mapping.emplace(Field::date, c);
      break;
    }
  }
  if (!mapping.contains(Field::date)) return {};
  const std::size_t date_col = mapping.at(Field::date);
  const auto amount_like = [&](std::size_t c) {
    // A column counts as an amount column only when every filled cell reads as an amount; one text
    // cell rules it out.
    return c != date_col && cols[c].filled > 0 && cols[c].amounts == cols[c].filled;
  };
  // Two neighbouring amount columns that are never both filled: paid out, paid in.
  for (std::size_t c = 0; c + 1 < width && !mapping.contains(Field::debit); ++c) {
    // A column filled on every row cannot be half of a paid out / paid in pair. The loop stops at
    // the first pair found, with paid out on the left.
    if (!amount_like(c) || !amount_like(c + 1) || cols[c].filled == n || cols[c + 1].filled == n) continue;
    const bool apart = std::none_of(rows.begin(), rows.end(), [&](const auto* r) {
      return c + 1 < r->size() && !_is_blank((*r)[c]) && !_is_blank((*r)[c + 1]);
    });
    if (apart) {
      mapping.emplace(Field::debit, c);
      mapping.emplace(Field::credit, c + 1);
    }
  }
  // Otherwise the leftmost amount column filled on every row (a running
  // balance, when there is one, comes after it).
  if (!mapping.contains(Field::debit)) {
    for (std::size_t c = 0; c < width; ++c) {
      // A single amount column must be filled on every row; a column with gaps never qualifies.
      if (amount_like(c) && cols[c].filled == n) {
        mapping.emplace(Field::amount, c);
        break;
      }
    }
    if (!mapping.contains(Field::amount)) return {};
  }
  const bool first_has_amount = std::any_of(mapping.begin(), mapping.end(), [&](const auto& m) {
    return m.first != Field::date && cols[m.second].first_amount;
  });
  // The first record must have a cell in a chosen amount column, or no columns are inferred.
  if (!first_has_amount) return {};
  std::optional<std::size_t> memo;
  for (std::size_t c = 0; c < width; ++c) {
    const Column& col = cols[c];
    if (c == date_col || col.amounts > 0 || col.dates > 0) continue;
    // A column made only of CR/DR codes becomes the type, not the memo; if there are several, the
    // leftmost one is used.
    if (col.codes > 0 && col.codes == col.filled) {
      if (!mapping.contains(Field::type)) mapping.emplace(Field::type, c);
      continue;
    }
    // The longest text column is the description.
    if (col.text_bytes > 0 && (!memo || col.text_bytes > cols[*memo].text_bytes)) memo = c;
  }
  if (memo) mapping.emplace(Field::memo, *memo);
  return mapping;
}

}  // namespace import_detail
}  // namespace hb::ledger
