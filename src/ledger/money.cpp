/*
 * Reads sterling amounts as typed into signed 64-bit pence, formats pence back with grouped
 * pounds, and does pence arithmetic that throws instead of wrapping. str_to_pence strips every
 * pound sign, an optional trailing "p" and one sign, then requires well-grouped thousands commas
 * and at most two decimals; a decimal comma and a fraction of a penny are refused with a hint. The
 * value is built on the negative side and capped at MAX_AMOUNT_PENCE. add_pence and sub_pence
 * share one overflow message, and neg_pence goes through sub_pence.
 */
#include "ledger/money.h"

#include <limits>

#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/trim.h"

namespace hb {
namespace {

constexpr std::string_view POUND = "\xC2\xA3";  // U+00A3 in UTF-8

using ledger::detail::trim_view;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void bad_amount(std::string_view original) {
  throw ledger::Error("bad amount: " + quoted(original));
}

std::string limit_note() { return " (the limit is " + pence_to_str(MAX_AMOUNT_PENCE) + ")"; }

[[noreturn]] void too_large(std::string_view shown) {
  throw ledger::Error("amount too large: " + std::string(shown) + limit_note());
}

// Digits, with commas only between groups of three after a first group of
// one to three: "1,234", "12,345,678".
bool is_grouped(std::string_view s) {
  const std::size_t first = s.find(',');
  if (first == std::string_view::npos) return true;
  if (first == 0 || first > 3) return false;
  for (std::size_t i = 0; i < first; ++i)
    if (!is_digit(s[i])) return false;
  for (std::size_t i = first; i < s.size(); i += 4) {
    // Each comma must be followed by exactly three digits: "12,345" passes, "1,23" fails because
    // the group runs past the end.
    if (s[i] != ',' || i + 4 > s.size()) return false;
    for (std::size_t k = i + 1; k < i + 4; ++k)
      if (!is_digit(s[k])) return false;
  }
  return true;
}

// "1,5" or "12,34": what a decimal comma would write.
bool looks_like_decimal_comma(std::string_view s) {
  const std::size_t comma = s.find(',');
  // Exactly one comma, not first, with one or two characters after it; the digits themselves are
  // checked elsewhere.
  if (comma == std::string_view::npos || comma == 0 || s.find(',', comma + 1) != std::string_view::npos)
    return false;
  const std::size_t after = s.size() - comma - 1;
  return after >= 1 && after <= 2;
}

}  // namespace

Pence str_to_pence(std::string_view text) {
  const std::string_view original = text;
  std::string_view t = trim_view(text);
  if (t.empty()) throw ledger::Error("amount is empty");

  // Recorded before the symbols are removed because it decides how a trailing "p" reads: "250p" is
  // 250 pence, while "£2.50p" is read as £2.50.
  const bool has_symbol = t.find(POUND) != std::string_view::npos;
  std::string cleaned;
  cleaned.reserve(t.size());
  // Removes a pound sign wherever it stands, so "-£5" and "£-5" both become "-5".
  for (std::size_t i = 0; i < t.size();) {
    if (t.substr(i, POUND.size()) == POUND) {
      i += POUND.size();
    } else {
      cleaned.push_back(t[i++]);
    }
  }
  std::string_view s = trim_view(cleaned);

  bool pence_suffix = false;
  if (!s.empty() && s.back() == 'p') {
    pence_suffix = true;
    s.remove_suffix(1);
    s = trim_view(s);
  }

  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const std::size_t point = s.find('.');
  const std::string_view grouped = s.substr(0, point);
  const std::string_view frac = point == std::string_view::npos ? std::string_view{} : s.substr(point + 1);
  const bool has_point = point != std::string_view::npos;

  // A comma only ever groups thousands: "1,50" is refused, never read as 150.
  if (!is_grouped(grouped)) {
    if (!has_point && looks_like_decimal_comma(grouped)) {
      throw ledger::Error("bad amount: " + quoted(original) + " (write pence after a point, as in 1.50)");
    }
    bad_amount(original);
  }
  std::string digits;
  for (const char c : grouped)
    if (c != ',') digits.push_back(c);
  const std::string_view whole = digits;
  for (const char c : whole)
    if (!is_digit(c)) bad_amount(original);
  for (const char c : frac)
    if (!is_digit(c)) bad_amount(original);
  // With a point one or two fraction digits are needed and the whole part may be empty (".50" is
  // 50 pence); without one, digits are needed ("5." is refused).
  if (has_point ? (frac.empty() || frac.size() > 2) : whole.empty()) bad_amount(original);
  // "1.5p" is a fraction of a penny, not £1.50.
  if (pence_suffix && has_point && !has_symbol) {
    throw ledger::Error("bad amount: " + quoted(original) + " (no fractions of a penny)");
  }

  // Accumulate as a negative number so that the most negative 64-bit value
  // still parses; anything beyond the range is refused, never wrapped.
  constexpr Pence MIN = std::numeric_limits<Pence>::min();
  // Checks that acc * 10 - d stays at or above the minimum before computing it: acc = -12 and
  // digit 3 give -123.
  auto accumulate = [&](Pence acc, char digit) {
    const Pence d = digit - '0';
    if (acc < MIN / 10 || acc * 10 < MIN + d) too_large(quoted(original));
    return acc * 10 - d;
  };
  Pence value = 0;  // negative magnitude
  for (const char c : whole) value = accumulate(value, c);

  const bool as_pence = pence_suffix && !has_point && !has_symbol;
  if (!as_pence) {
    // Two fraction digits are always appended, padding with zeros: "1.5" feeds 1, 5, 0 and gives
    // 150.
    value = accumulate(value, frac.size() > 0 ? frac[0] : '0');
    value = accumulate(value, frac.size() > 1 ? frac[1] : '0');
  }
  if (value < -MAX_AMOUNT_PENCE) too_large(quoted(original));
  // The limit check above keeps value well inside range, so negating it cannot overflow.
  return negative ? value : -value;
}

const char* const TOTAL_TOO_LARGE =
    "a total is too large to add up: the ledger holds an amount beyond the limit of "
    "\xC2\xA3"
    "1,000,000,000,000.00; find it and correct it";

void check_amount(Pence pence) {
  if (pence > MAX_AMOUNT_PENCE || pence < -MAX_AMOUNT_PENCE) too_large(pence_to_str(pence));
}

Pence add_pence(Pence a, Pence b) {
  Pence sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) throw ledger::Error(TOTAL_TOO_LARGE);
  return sum;
}

Pence sub_pence(Pence a, Pence b) {
  Pence difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) throw ledger::Error(TOTAL_TOO_LARGE);
  return difference;
}

// Through sub_pence, negating the most negative value throws instead of wrapping.
Pence neg_pence(Pence a) { return sub_pence(0, a); }

std::string pence_to_str(Pence pence, bool with_symbol) {
  // Work on the unsigned magnitude so the most negative value formats too.
  const bool negative = pence < 0;
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(pence + 1)) + 1 : static_cast<std::uint64_t>(pence);
  const std::string pounds = std::to_string(magnitude / 100);
  std::string grouped;
  grouped.reserve(pounds.size() + pounds.size() / 3);
  for (std::size_t i = 0; i < pounds.size(); ++i) {
    // A comma goes before each digit with a multiple of three left: "1234567" becomes "1,234,567".
    if (i > 0 && (pounds.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(pounds[i]);
  }
  const auto p = static_cast<unsigned>(magnitude % 100);
  std::string out = negative ? "-" : "";
  if (with_symbol) out += POUND;
  out += grouped;
  out.push_back('.');
  out.push_back(static_cast<char>('0' + p / 10));
  out.push_back(static_cast<char>('0' + p % 10));
  return out;
}

}  // namespace hb
