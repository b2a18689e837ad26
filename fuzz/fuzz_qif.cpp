// The QIF reader, on raw file bytes: it refuses with a message or hands over
// transactions each of a listed account, dated real days, whose splits sum
// to the row, with each account's count and sum agreeing with its rows.
#include <map>
#include <string_view>

#include "fuzz_target.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/qif.h"

HB_FUZZ_TARGET(qif) {
  if (size == 0) return 0;
  const auto order = (data[0] & 1) ? hb::ledger::DayOrder::month_first : hb::ledger::DayOrder::day_first;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::map<std::size_t, std::pair<std::int64_t, hb::Pence>> sums;
  try {
    const auto head = hb::ledger::read_qif(bytes, {.order = order},
                                           [&](std::size_t account, hb::ledger::QifTransaction& t) {
                                             HB_FUZZ_CHECK(hb::dates::is_iso_date(t.date));
                                             if (!t.splits.empty()) {
                                               hb::Pence sum = 0;
                                               for (const auto& s : t.splits) sum += s.pence;
                                               HB_FUZZ_CHECK(sum == t.pence);
                                             }
                                             auto& [n, total] = sums[account];
                                             ++n;
                                             total += t.pence;
                                           });
    HB_FUZZ_CHECK(!sums.empty());
    for (const auto& [account, sum] : sums) {
      HB_FUZZ_CHECK(account < head.accounts.size());
      HB_FUZZ_CHECK(head.accounts[account].transactions == sum.first);
      HB_FUZZ_CHECK(head.accounts[account].total == sum.second);
    }
  } catch (const hb::ledger::Error&) {
  }
  return 0;
}
