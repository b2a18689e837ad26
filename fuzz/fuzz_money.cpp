// The money parser: whatever text it accepts, the amount formatted again
// (with and without the pound sign) parses back to the same pence.
#include <string_view>

#include "fuzz_target.h"
#include "ledger/error.h"
#include "ledger/money.h"

HB_FUZZ_TARGET(money) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  hb::Pence pence = 0;
  try {
    pence = hb::str_to_pence(text);
  } catch (const hb::ledger::Error&) {
    return 0;  // refused with a message: fine
  }
  for (const bool symbol : {true, false}) {
    const std::string formatted = hb::pence_to_str(pence, symbol);
    hb::Pence again = 0;
    try {
      again = hb::str_to_pence(formatted);
    } catch (const hb::ledger::Error&) {
      HB_FUZZ_CHECK(!"a formatted amount is refused by the parser");
    }
    HB_FUZZ_CHECK(again == pence);
  }
  return 0;
}
