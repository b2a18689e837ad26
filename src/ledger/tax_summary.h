#pragma once
// The tax-year summary: the figures a household gathers each April, each
// line saying what it is computed from and which transactions make it up.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"

namespace hb::ledger {

struct TaxSummaryLine {
  std::string section;  // Income, Interest, Dividends, ISA, Savings allowance, Gift Aid, Gifts
  std::string item;
  std::optional<Pence> amount = std::nullopt;  // absent for a line that only says something
  std::string note;
  // Where the figure comes from: its rows, or the category or account whose
  // rows in the tax year make it up.
  std::vector<std::int64_t> transaction_ids = {};
  std::optional<std::int64_t> category_id = std::nullopt;
  std::optional<std::int64_t> account_id = std::nullopt;
  bool operator==(const TaxSummaryLine&) const = default;
};

struct TaxSummary {
  int tax_year = 0;
  std::string title;  // "2025/26 (6 April 2025 – 5 April 2026)"
  std::vector<TaxSummaryLine> lines;
};

[[nodiscard]] TaxSummary tax_summary(Db& db, int tax_year);

}  // namespace hb::ledger
