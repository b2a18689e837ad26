// The date readers: whatever they accept is a real calendar day written as
// YYYY-MM-DD, which both read back unchanged; the statement reader accepts
// everything the strict one does, with the same answer.
#include <string_view>

#include "fuzz_target.h"
#include "ledger/dates.h"
#include "ledger/import_parse.h"

HB_FUZZ_TARGET(dates) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto strict = hb::ledger::parse_date(text);
  const auto loose = hb::ledger::parse_statement_date(text);
  if (strict) {
    HB_FUZZ_CHECK(hb::dates::is_iso_date(*strict));
    HB_FUZZ_CHECK(hb::ledger::parse_date(*strict) == strict);
    HB_FUZZ_CHECK(loose == strict);
  }
  if (loose) {
    HB_FUZZ_CHECK(hb::dates::is_iso_date(*loose));
    HB_FUZZ_CHECK(hb::ledger::parse_statement_date(*loose) == loose);
  }
  return 0;
}
