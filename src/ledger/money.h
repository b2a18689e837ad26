#pragma once
// The one place where text becomes pence and pence become text.
#include <cstdint>
#include <string>
#include <string_view>

namespace hb {

using Pence = std::int64_t;

// Parses "£1,234.56", "-12", ".5", "12p" and the like into pence. Throws
// hb::ledger::Error with "amount is empty" or "bad amount: '...'".
[[nodiscard]] Pence str_to_pence(std::string_view text);

// "£1,234.56", "-£0.05"; without the symbol "1,234.56" (for input boxes).
[[nodiscard]] std::string pence_to_str(Pence pence, bool with_symbol = true);

}  // namespace hb
