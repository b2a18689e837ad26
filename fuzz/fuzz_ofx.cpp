// The OFX reader, on raw file bytes: it refuses with a message or hands over
// transactions within its limits, each naming a statement the head lists,
// dates real days, amounts inside the ledger's bound; the planner's reader
// takes the same bytes the same way.
#include <string_view>

#include "fuzz_target.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/import_parse.h"
#include "ledger/ofx.h"

HB_FUZZ_TARGET(ofx) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t seen = 0;
  std::size_t highest = 0;
  try {
    const auto head = hb::ledger::read_ofx(bytes, [&](std::size_t statement, hb::ledger::OfxTransaction& t) {
      ++seen;
      highest = std::max(highest, statement);
      if (t.date) HB_FUZZ_CHECK(hb::dates::is_iso_date(*t.date));
      if (t.pence) HB_FUZZ_CHECK(*t.pence <= hb::MAX_AMOUNT_PENCE && *t.pence >= -hb::MAX_AMOUNT_PENCE);
    });
    HB_FUZZ_CHECK(!head.statements.empty());
    HB_FUZZ_CHECK(highest < head.statements.size());
    std::size_t counted = 0;
    for (const auto& s : head.statements) counted += static_cast<std::size_t>(s.transactions);
    HB_FUZZ_CHECK(counted == seen);
    HB_FUZZ_CHECK(seen <= hb::ledger::MAX_STATEMENT_ROWS);
    for (const auto& s : head.statements)
      HB_FUZZ_CHECK(hb::ledger::account_last_four(s.account_id).size() <= 4);
  } catch (const hb::ledger::Error&) {
  }
  try {
    (void)hb::ledger::read_rows(bytes, {});
  } catch (const hb::ledger::Error&) {
  }
  return 0;
}
