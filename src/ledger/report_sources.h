#pragma once
// The transactions behind one figure of a report: a row of the Income vs
// expense, Spending by category or Tax-year summary table, traced back to
// the rows (or the parts of split rows) whose sum it is.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"

namespace hb::ledger::reports {

struct SourceLine {
  std::int64_t transaction_id = 0;
  std::string date;
  std::string account;
  std::string payee;
  std::string category;  // the line's own category: a split row's part names its own
  std::string memo;
  // In the figure's sense: spending and donations positive, income positive,
  // a month's net as money in less money out.
  Pence amount = 0;
  bool operator==(const SourceLine&) const = default;
};

struct FigureSource {
  std::string figure_label;  // "Groceries", "Gift Aid — Ann — donations"
  std::optional<Pence> figure = std::nullopt;
  std::vector<SourceLine> lines;
  Pence total = 0;  // the lines' sum
};

// The transactions behind row `row` (0-based, in the table's order) of the
// report `label` over `period` (as the Reports screen holds it). Nothing when
// the report or row has no such figure: a line worked out from other lines
// (a total left, a gross value) or a row past the end.
[[nodiscard]] std::optional<FigureSource> figure_source(Db& db, std::string_view label,
                                                        std::string_view period, std::size_t row);

// Whether a report's rows can be traced this way at all.
[[nodiscard]] bool traces_rows(std::string_view label);

// The listing as plain text: one line per transaction, then the total, and
// the figure itself when the two differ (an ISA figure leaving money put back out).
[[nodiscard]] std::string figure_source_text(const FigureSource& source);

}  // namespace hb::ledger::reports
