/*
 * Turns a date typed by a person into "YYYY-MM-DD" text. The input is trimmed, then tried in order
 * as the words today or yesterday, then through parse_date, and last as a statement-style date
 * with a month name. require_typed_date turns a failure into an Error naming the box.
 * optional_typed_date lets a blank box through as "".
 */
#include "ledger/typed_date.h"

#include "ledger/clock.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/import_parse.h"
#include "ledger/quote.h"

namespace hb::ledger {
namespace {

std::string lowered(std::string_view t) {
  std::string out;
  // Only ASCII A to Z are lowered and every other byte passes through unchanged, so "ToDay"
  // matches and the locale plays no part.
  for (const char c : t) out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  return out;
}

}  // namespace

std::optional<std::string> read_typed_date(std::string_view text) {
  const std::string_view t = import_detail::_trim(text);
  // Text longer than 32 characters is refused before any parser sees it.
  if (t.empty() || t.size() > 32) return std::nullopt;
  const std::string word = lowered(t);
  if (word == "today") return clock::today();
  if (word == "yesterday") {
    // Yesterday is the clock's ISO day parsed, moved back one day with add_days and formatted
    // again, so month and year boundaries are left to the dates helpers.
    const auto today = dates::parse_iso(clock::today());
    return dates::format_iso(dates::add_days(*today, -1));
  }
  if (auto d = parse_date(t)) return d;
  // Month names ("17 Dec 2026") as statements write them; a time of day is
  // not something a person types into a date box.
  if (t.find(':') != std::string_view::npos) return std::nullopt;
  return parse_statement_date(t);
}

std::string require_typed_date(std::string_view text, std::string_view field) {
  const std::string_view t = import_detail::_trim(text);
  if (t.empty()) throw Error(std::string(field) + ": enter a date.");
  // The message quotes the trimmed text, so stray spaces around a bad entry do not appear in the
  // alert.
  if (auto d = read_typed_date(t)) return *d;
  throw Error(std::string(field) + ": could not read " + hb::quoted(t) + " \u2014 try 17/12/2026.");
}

std::string optional_typed_date(std::string_view text, std::string_view field) {
  // A box holding only whitespace counts as blank and gives "" without an Error.
  if (import_detail::_trim(text).empty()) return {};
  return require_typed_date(text, field);
}

}  // namespace hb::ledger
