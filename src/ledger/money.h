#pragma once
// The one place where text becomes pence and pence become text.
#include <cstdint>
#include <string>
#include <string_view>

namespace hb {

using Pence = std::int64_t;

// The largest amount, either way, that any single entry may carry:
// £1,000,000,000,000.00. No household ledger comes near it, and it keeps every
// total of up to ninety thousand such entries inside 64 bits.
inline constexpr Pence MAX_AMOUNT_PENCE = 100'000'000'000'000;

// Throws hb::ledger::Error "amount too large: ... (the limit is
// £1,000,000,000,000.00)" when the amount is beyond MAX_AMOUNT_PENCE either way.
void check_amount(Pence pence);

// a + b, refused with hb::ledger::Error (TOTAL_TOO_LARGE) instead of wrapping.
[[nodiscard]] Pence add_pence(Pence a, Pence b);
[[nodiscard]] Pence sub_pence(Pence a, Pence b);
[[nodiscard]] Pence neg_pence(Pence a);

// The refusal for a total that would not fit: a ledger holding amounts beyond
// the limit, written before the limit was enforced.
extern const char* const TOTAL_TOO_LARGE;

// Parses "£1,234.56", "-12", ".5", "12p" and the like into pence. Throws
// hb::ledger::Error with "amount is empty", "bad amount: '...'" or, beyond
// MAX_AMOUNT_PENCE, "amount too large: '...' (the limit is £1,000,000,000,000.00)".
[[nodiscard]] Pence str_to_pence(std::string_view text);

// "£1,234.56", "-£0.05"; without the symbol "1,234.56" (for input boxes).
[[nodiscard]] std::string pence_to_str(Pence pence, bool with_symbol = true);

}  // namespace hb
