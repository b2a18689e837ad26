// The CSV reader: it either refuses the text with a message or reads it
// within its limits: no cell longer than a field may be, no record wider
// than allowed, never more cell bytes than the text holds, and lines that
// only move forward.
#include <string_view>

#include "fuzz_target.h"
#include "ledger/csv.h"
#include "ledger/error.h"

HB_FUZZ_TARGET(csv) {
  if (size == 0) return 0;
  // The first byte picks the delimiter, as a statement's header would.
  const char delimiters[] = {',', ';', '\t'};
  const char delimiter = delimiters[data[0] % 3];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    hb::ledger::csv::Reader reader(text, delimiter);
    hb::ledger::csv::Record record;
    std::size_t bytes = 0, records = 0, last_line = 0;
    while (reader.next(record)) {
      ++records;
      HB_FUZZ_CHECK(record.size() <= hb::ledger::csv::MAX_FIELDS_PER_RECORD);
      HB_FUZZ_CHECK(reader.line() > last_line);
      last_line = reader.line();
      for (const auto& cell : record) {
        HB_FUZZ_CHECK(cell.size() <= hb::ledger::csv::MAX_FIELD_BYTES);
        bytes += cell.size();
      }
      HB_FUZZ_CHECK(bytes <= text.size());
      HB_FUZZ_CHECK(records <= text.size());
    }
  } catch (const hb::ledger::Error&) {
  }
  return 0;
}
