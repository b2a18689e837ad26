// The statement row reader, on raw file bytes: it refuses with a message or
// returns rows within its limits: at most MAX_STATEMENT_ROWS, numbered in
// file order, dates real days, columns within a record's width.
#include <string_view>

#include "fuzz_target.h"
#include "ledger/csv.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/import_parse.h"

HB_FUZZ_TARGET(statement) {
  if (size == 0) return 0;
  const bool is_card = (data[0] & 1) != 0;
  const bool flip = (data[0] & 2) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const auto parsed = hb::ledger::read_rows(bytes, {.flip_signs = flip, .is_card = is_card});
    HB_FUZZ_CHECK(parsed.rows.size() <= hb::ledger::MAX_STATEMENT_ROWS);
    HB_FUZZ_CHECK(parsed.facts.lines_skipped >= 0);
    HB_FUZZ_CHECK(parsed.facts.pending_rows >= 0 && parsed.facts.balance_rows >= 0);
    std::int64_t last = 0;
    for (const auto& row : parsed.rows) {
      HB_FUZZ_CHECK(row.n > last);
      last = row.n;
      if (row.date) HB_FUZZ_CHECK(hb::dates::is_iso_date(*row.date));
    }
    for (const auto& [field, index] : parsed.mapping) {
      HB_FUZZ_CHECK(index < hb::ledger::csv::MAX_FIELDS_PER_RECORD);
    }
    (void)hb::ledger::read_note(parsed.facts);
  } catch (const hb::ledger::Error&) {
  }
  return 0;
}
